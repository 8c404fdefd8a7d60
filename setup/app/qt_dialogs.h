// Setup's questions and messages as message boxes on a desktop.
#pragma once
#include <QString>

#include "setup/core/dialogs.h"

namespace ratimo::setup {

// Dialogs shown as blocking Qt boxes; a QApplication must exist before any call, which is why main
// creates one before this object.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(const std::string& caption) : caption_(QString::fromStdString(caption)) {}
  bool Ask(const std::string& question) override;
  std::string AskText(const std::string& prompt, const std::string& proposal) override;
  std::optional<ConnectionSettings> AskSettings(const ConnectionSettings& current) override;
  void Notice(const std::string& text) override;
  void Warning(const std::string& text) override;

 private:
  // Converted once and used as the window title of every box.
  QString caption_;
};

}  // namespace ratimo::setup
