// orvelcheck --batch: the function test without a display.
#include <cstdio>

#include "check/app/command_line.h"
#include "check/core/batch_run.h"
#include "platform/registry/registry.h"

int main(int argc, char** argv) {
  using namespace ratimo::check;
  const auto parsed = ParseProgramArguments(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "orvelcheck: %s\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  if (parsed.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!parsed.batch) {
    std::fprintf(stderr, "orvelcheck: Der Test mit Fenstern ist noch nicht gebaut; starten Sie ihn mit --batch.\n");
    return 2;
  }
  auto registry = ratimo::Registry::OpenDefault();
  return RunBatch(parsed.options, *registry, stdout);
}
