/*
 * Counts the clients and, once the count drops to zero, arms a one-shot timer of kIdleTime. When
 * the timer expires with still no clients, it calls onIdle_. done_ then blocks any later timer and
 * any second call.
 */
#include "service/host/idle_exit.h"

namespace ratimo {

IdleExit::~IdleExit() {
  if (timer_) loop_.StopTimer(timer_);
}

void IdleExit::ClientLeft() {
  // An unmatched release cannot take the count below zero.
  if (clients_ > 0) --clients_;
  if (clients_ > 0 || done_) return;
  // Every release starts the quiet time anew.
  if (timer_) loop_.StopTimer(timer_);
  timer_ = loop_.StartTimer(kIdleTime, false, [this] { Expired(); });
}

void IdleExit::Expired() {
  timer_ = 0;
  if (clients_ > 0 || done_) return;
  done_ = true;
  onIdle_();
}

}  // namespace ratimo
