// The service's messages: on stderr when started by hand, to syslog (source "VRXService")
// when the bus or systemd started it.
#pragma once
#include <string>

namespace ratimo {

class ServiceLog {
 public:
  // Foreground unless the environment shows a bus activation or a systemd start.
  ServiceLog();
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  void Info(const std::string& message);
  void Error(const std::string& message);

 private:
  void Write(int priority, const std::string& message);
  bool foreground_;
};

// "Fehler 0x80070002" for an HRESULT.
std::string ErrorCodeText(int hr);

}  // namespace ratimo
