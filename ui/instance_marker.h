// One ratmon per user: the first instance owns a name on the user's session bus, or a socket
// in the user's own folder where no session bus runs. A later instance hands its command
// ("options" or "show") to the first and ends.
#pragma once
#include <QLocalServer>
#include <QString>
#include <functional>
#include <memory>

namespace ratimo::ui {

class InstanceMarker {
 public:
  using Command = std::function<void(const QString&)>;
  InstanceMarker();
  ~InstanceMarker();
  // True when this process is the first; later instances' commands then arrive at `command`.
  bool Claim(Command command);
  // Gives the command to the running instance; true when it took it.
  bool Forward(const QString& command);

 private:
  class BusObject;
  QString socketPath_;
  std::unique_ptr<BusObject> busObject_;
  std::unique_ptr<QLocalServer> server_;
  Command command_;
};

}  // namespace ratimo::ui
