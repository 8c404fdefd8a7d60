// The run's decisive result code and its message. The first failure of a run decides; only a
// server's rejection of the test login, which names the cause exactly, may replace it.
#pragma once
#include <string>

namespace ratimo::check {

class ErrorState {
 public:
  // Takes code and text unless a code is set already; true when taken.
  bool Set(std::string code, std::string text) {
    if (!code_.empty()) return false;
    Replace(std::move(code), std::move(text));
    return true;
  }
  void Replace(std::string code, std::string text) {
    code_ = std::move(code);
    text_ = std::move(text);
  }
  void Clear() { Replace({}, {}); }

  bool Empty() const { return code_.empty(); }
  const std::string& Code() const { return code_; }
  const std::string& Text() const { return text_; }

 private:
  std::string code_;
  std::string text_;
};

}  // namespace ratimo::check
