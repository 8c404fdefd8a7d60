// How setup talks to the user: message boxes on a desktop, plain lines on a terminal. Quiet runs
// ask nothing; their callers decide what a question's answer is then.
#pragma once
#include <optional>
#include <string>

#include "setup/core/setup_values.h"

namespace ratimo::setup {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A Yes/No question.
  virtual bool Ask(const std::string& question) = 0;
  // A line of input, `proposal` when the user just confirms.
  virtual std::string AskText(const std::string& prompt, const std::string& proposal) = 0;
  // Product, environment and symmetric line, starting from `current`; nullopt when cancelled.
  virtual std::optional<ConnectionSettings> AskSettings(const ConnectionSettings& current) = 0;
  virtual void Notice(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
};

// Questions on standard input and output; warnings on standard error. An answer that is not
// yes, or the end of the input, counts as No.
class TerminalDialogs : public Dialogs {
 public:
  explicit TerminalDialogs(std::string caption) : caption_(std::move(caption)) {}
  bool Ask(const std::string& question) override;
  std::string AskText(const std::string& prompt, const std::string& proposal) override;
  std::optional<ConnectionSettings> AskSettings(const ConnectionSettings& current) override;
  void Notice(const std::string& text) override;
  void Warning(const std::string& text) override;

 private:
  std::uint32_t AskNumber(int prompt, std::uint32_t current, std::uint32_t highest);

  std::string caption_;
};

// Whether a typed answer means yes: "j", "ja", "y", "yes" in any case.
bool MeansYes(const std::string& answer);

}  // namespace ratimo::setup
