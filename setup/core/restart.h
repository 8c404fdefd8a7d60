// Restarting the machine through logind on the system bus.
#pragma once
#include <string>

namespace ratimo::setup {

class Restarter {
 public:
  virtual ~Restarter() = default;
  // 0 when logind accepted the request, else a negative errno.
  virtual int Restart() = 0;
};

class LogindRestarter : public Restarter {
 public:
  int Restart() override;
};

}  // namespace ratimo::setup
