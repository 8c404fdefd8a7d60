// ratmon --console: the tooltip line once a second in a terminal, for machines without a
// desktop.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdio>

#include "ui/service_client.h"

namespace ratimo::ui {

class ConsoleDisplay : public QObject {
 public:
  explicit ConsoleDisplay(std::FILE* out, QObject* parent = nullptr);
  void Start();

 private:
  void Poll();

  std::FILE* out_;
  ServiceClient client_;
  QTimer timer_;
  HRESULT lastFailure_ = S_OK;  // reported once until the service answers again
};

}  // namespace ratimo::ui
