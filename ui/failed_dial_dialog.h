// The failed-dial dialog: the dial attempt failed, would the user like the full wizard? It
// closes itself after thirty seconds.
#pragma once
#include <QDialog>
#include <functional>

namespace ratimo::ui {

class FailedDialDialog final : public QDialog {
 public:
  explicit FailedDialDialog(std::function<void()> startWizard);
};

}  // namespace ratimo::ui
