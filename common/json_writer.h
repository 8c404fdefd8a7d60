// A small JSON writer for the commands' --json output: one object, built in order.
#pragma once
#include <string>
#include <string_view>

namespace ratimo {

// The text as a JSON string literal; bytes that are not UTF-8 are read as Latin-1.
std::string JsonString(std::string_view text);

class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view value);
  JsonObject& Number(std::string_view key, long long value);
  JsonObject& Bool(std::string_view key, bool value);
  JsonObject& Null(std::string_view key);
  // `json` must already be JSON (an array or object).
  JsonObject& Raw(std::string_view key, std::string_view json);
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  JsonObject& Key(std::string_view key);
  std::string body_;
};

class JsonArray {
 public:
  JsonArray& Add(std::string_view json);
  JsonArray& AddString(std::string_view text) { return Add(JsonString(text)); }
  std::string Text() const { return "[" + body_ + "]"; }

 private:
  std::string body_;
};

}  // namespace ratimo
