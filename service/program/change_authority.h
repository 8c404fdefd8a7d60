// Whether the sender of a call may take one of our polkit actions. Root always may; anyone
// else only with polkit's consent, and nobody else when polkit is not on the bus or does not
// answer (the check fails closed). The questions go out asynchronously: while polkit waits for
// a user's password the service keeps answering its other clients.
#pragma once
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>

namespace ratimo {

class ChangeAuthority final : public QObject {
 public:
  explicit ChangeAuthority(QDBusConnection bus) : bus_(bus) {}

  // `done(allowed)` runs later from the event loop, never inside Check, and not at all when
  // this object goes first. The user is asked for a password only when the caller allowed it
  // (the message's interactive-authorisation flag).
  void Check(const QDBusMessage& call, const QString& action, std::function<void(bool)> done);

 private:
  void AskPolkit(const QDBusMessage& call, const QString& action, std::function<void(bool)> done);
  void Send(const QDBusMessage& request, int timeoutMs, std::function<void(const QDBusMessage&)> onReply);

  QDBusConnection bus_;
};

}  // namespace ratimo
