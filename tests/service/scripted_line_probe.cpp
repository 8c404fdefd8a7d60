// A stand-in for the older probe library whose answers come from the environment:
// SCRIPTED_PROBE_OPENS: comma-separated adapters DSLCheckInit opens; SCRIPTED_PROBE_ANSWERS: the
// adapter whose DSLCheckTest answers 1; SCRIPTED_PROBE_LOG: a file each call appends a line to.
// Built once without DSLCheckTest for the missing-entry-point case.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string current;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Log(const std::string& line) {
  if (const auto path = Env("SCRIPTED_PROBE_LOG"); !path.empty()) std::ofstream(path, std::ios::app) << line << '\n';
}

}  // namespace

extern "C" {

int DSLCheckInit(const char* adapter, const void*, std::uint32_t) {
  Log(std::string("init ") + adapter);
  const std::string opens = "," + Env("SCRIPTED_PROBE_OPENS") + ",";
  if (opens.find("," + std::string(adapter) + ",") == std::string::npos) return -3;
  current = adapter;
  return 0;
}

#ifndef WITHOUT_TEST_ENTRY
int DSLCheckTest(char* result, std::uint32_t size) {
  Log("test " + current);
  if (size > 0) result[0] = '\0';
  return current == Env("SCRIPTED_PROBE_ANSWERS") ? 1 : 0;
}
#endif

int DSLCheckDeInit(void) {
  Log("deinit " + current);
  current.clear();
  return 0;
}

}  // extern "C"
