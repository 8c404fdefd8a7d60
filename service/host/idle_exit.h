// Ends a server started on demand once no client has used it for a while: five seconds after
// the last client went away, unless another one came meanwhile.
#pragma once
#include <functional>

#include "platform/event_loop.h"

namespace ratimo {

class IdleExit {
 public:
  static constexpr std::chrono::milliseconds kIdleTime{5000};

  // `onIdle` runs once on the loop when the server has been idle long enough.
  IdleExit(IEventLoop& loop, std::function<void()> onIdle) : loop_(loop), onIdle_(std::move(onIdle)) {}
  ~IdleExit();
  IdleExit(const IdleExit&) = delete;
  IdleExit& operator=(const IdleExit&) = delete;

  void ClientArrived() { ++clients_; }
  void ClientLeft();
  int Clients() const { return clients_; }

 private:
  void Expired();

  IEventLoop& loop_;
  std::function<void()> onIdle_;
  int clients_ = 0;
  IEventLoop::TimerId timer_ = 0;
  bool done_ = false;
};

}  // namespace ratimo
