// One instance of a program per user: the first owns a name on the user's session bus, or a
// socket in the user's own folder where no session bus runs. A later instance hands its
// command (ratmon's "options", "show") to the first and ends.
#pragma once
#include <QLocalServer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace ratimo {

// The program's marks: its bus name, object and interface, and its socket's file name.
struct InstanceName {
  QString busName;
  QString path;
  QString interface;
  std::string socketFile;
};

class InstanceMarker {
 public:
  using Command = std::function<void(const QString&)>;
  explicit InstanceMarker(InstanceName name);
  ~InstanceMarker();
  // True when this process is the first; later instances' commands then arrive at `command`.
  bool Claim(Command command);
  // Gives the command to the running instance; true when it took it.
  bool Forward(const QString& command);

 private:
  class BusObject;
  InstanceName name_;
  QString socketPath_;
  std::unique_ptr<BusObject> busObject_;
  std::unique_ptr<QLocalServer> server_;
  Command command_;
};

}  // namespace ratimo
