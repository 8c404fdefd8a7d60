// Adds one record to the volume log in a folder, for tests that run a save under strace
// (injected errors, a kill at a chosen system call).
//   volumelog_save_helper FOLDER NOW NAME
// Prints "ok" or the error text. The output goes out through writev, which the tests do
// not inject into, so that it survives failing writes.
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/volumelog/volume_log_store.h"
#include "platform/fake/virtual_time.h"
#include "tests/volumelog/test_records.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::int64_t now = std::strtoll(argv[2], nullptr, 10);
  ratimo::fake::VirtualClock clock(now);
  ratimo::CVolumeLog log(clock, ratimo::PageLocale("C"));
  std::string result;
  if (log.Open(argv[1], std::nullopt)) {
    log.SetEnabled(true);
    const ratimo::CConnectionInfo record = ratimo::testing::MakeRecord(now, argv[3]);
    if (log.Add(record)) result = "ok";
  }
  if (result.empty()) result = log.ErrorText();
  result += '\n';
  iovec out{result.data(), result.size()};
  ::writev(STDOUT_FILENO, &out, 1);
  return result == "ok\n" ? 0 : 1;
}
