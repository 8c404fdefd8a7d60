// What the program in the dial-up guest saw, as NAME=VALUE lines: written in the guest line by
// line (a crash keeps what came before), read back by the test on the host.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace ratimo::dialup {

class FactWriter {
 public:
  explicit FactWriter(const std::filesystem::path& file) : out_(file, std::ios::trunc) {}
  bool Ok() const { return static_cast<bool>(out_); }
  void Put(const std::string& name, const std::string& value) {
    out_ << name << '=' << value << std::endl;
  }
  void Put(const std::string& name, std::int64_t value) { Put(name, std::to_string(value)); }

 private:
  std::ofstream out_;
};

class Facts {
 public:
  // Every NAME=VALUE line of the file; a name given twice keeps its last value.
  static Facts Read(const std::filesystem::path& file);
  bool Has(const std::string& name) const { return values_.contains(name); }
  // The value, or "" when the program never got to write it.
  std::string Text(const std::string& name) const;
  // The value as a number, or nullopt when missing or not a number.
  std::optional<std::int64_t> Number(const std::string& name) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace ratimo::dialup
