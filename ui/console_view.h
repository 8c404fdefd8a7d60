// ratmon --console: the frame's rules with a terminal for a face. The tooltip line once a
// second, the service's events and failures as lines.
#pragma once
#include <cstdio>

#include "ui/core/frame_logic.h"

namespace ratimo::ui {

class ConsoleView final : public IFrameView {
 public:
  explicit ConsoleView(std::FILE* out) : out_(out) {}
  void SetTooltip(const std::string& text) override;
  void ShowDisplay(Display) override {}
  void UpdateDisplay(const DisplayValues&) override {}
  void ShowError(const std::string& text) override;
  void OpenOptions(std::int32_t) override {}
  void ShowTestResult(bool passed) override;
  void ResetTestResult() override {}
  // Without a desktop the wizard is not offered; the console has said the result.
  void AskFullTest() override {}
  void OnlineChanged(bool) override {}
  void OpenPage(const std::filesystem::path&) override {}
  void Diagnostic(const std::string& line) override;
  void TrimMemory() override;

  // The events as they arrive.
  void RasNotify(std::int32_t connected, std::int32_t count);
  void RasError(std::int32_t source);
  void ModeChanged(std::int32_t mode);
  void Owner(bool present);

 private:
  void Line(const std::string& text);
  std::FILE* out_;
};

}  // namespace ratimo::ui
