// The object /VRXService/Ratimo: every IRatimo member as a method, driven by the dispatch table.
// Replies carry the HRESULT first, then the out-values. Callers are the clients that keep an
// on-demand server alive until they leave the bus. Every local user may read; a member that
// changes the machine's state runs only with polkit's consent and is else answered
// E_ACCESSDENIED without effect. The same object stores the line's configured rates for the
// wizard (VRXService.ILineConfig), under the same rule.
#pragma once
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <functional>
#include <set>
#include <string_view>

#include "platform/registry/registry.h"
#include "service/core/ratimo_factory.h"
#include "service/host/idle_exit.h"
#include "service/program/change_authority.h"

namespace ratimo {

class RatimoBusObject final : public QDBusVirtualObject {
 public:
  // `idle` is null in service mode; `registry` holds the machine's settings.
  RatimoBusObject(RatimoFactory& factory, IdleExit* idle, QDBusConnection bus, Registry& registry);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  using Entry = DispEntry<IRatimo>;
  // False, with an error reply sent, when the call's arguments are not of `signature`.
  static bool ArgumentsFit(const QDBusMessage& message, const QDBusConnection& connection, std::string_view signature);
  // Runs `answer` with polkit's word when the member is guarded, else at once.
  void WhenAllowed(const QDBusMessage& message, std::string_view member, std::function<void(bool)> answer);
  void StoreLineConfigFor(const QDBusMessage& message, const QDBusConnection& connection);
  void Answer(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry);
  static void Reply(const QDBusMessage& message, const QDBusConnection& connection, const Entry& entry,
                    HRESULT hr, std::vector<DispValue> out);
  void NoteClient(const QString& name);
  void ClientGone(const QString& name);

  RatimoFactory& factory_;
  IdleExit* idle_;
  QDBusConnection bus_;
  Registry& registry_;
  QDBusServiceWatcher watcher_;
  std::set<QString> clients_;
  ChangeAuthority authority_;
};

}  // namespace ratimo
