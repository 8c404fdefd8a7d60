// Judges a reconnect soak (bench/engine/reconnect_soak.sh): the volume log's records against
// the ledger of connections the guest kept, one row per connection, the sums, and every
// problem. Exit 0 when there is none, 1 otherwise, 2 when the files cannot be read.
// Usage: engine_soak_report LINKS_TXT RATMON_DAT NAME
#include <cstdio>
#include <fstream>
#include <sstream>
#include <variant>

#include "tests/dialup/soak_ledger.h"

// Exits 0 when the verdict lists no problem, 1 when it lists any, and 2 on a wrong argument count
// or when either input cannot be read, so scripts can tell a failed soak from a broken run.
int main(int argc, char** argv) {
  using namespace ratimo;
  using namespace ratimo::dialup;
  // The program name plus the three arguments: ledger, record file and name.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LINKS_TXT RATMON_DAT NAME\n", argv[0]);
    return 2;
  }
  std::string error;
  // Read reports failure through a value that tests false and puts the reason into `error`.
  const auto connections = SoakLedger::Read(argv[1], error);
  if (!connections) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // The whole record file is read into one string before decoding; a file that cannot be opened
  // leaves `data` failed.
  std::ifstream data(argv[2], std::ios::binary);
  std::ostringstream bytes;
  bytes << data.rdbuf();
  const auto decoded = DecodeRecords(bytes.str());
  // A decode result holding anything other than a RecordList counts as unreadable, exit 2.
  if (!data || !std::holds_alternative<RecordList>(decoded)) {
    std::fprintf(stderr, "cannot read the records of %s\n", argv[2]);
    return 2;
  }
  const SoakVerdict verdict = JudgeSoak(*connections, std::get<RecordList>(decoded), argv[3]);
  std::printf("%s", verdict.table.c_str());
  // Guards against an empty ledger sum: share(5, 0) gives 0.0 instead of dividing by zero, while
  // share(999, 1000) gives 0.999.
  const auto share = [](std::uint64_t part, std::uint64_t whole) {
    return whole ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
  };
  std::printf("# connections %zu, records %zu\n", verdict.connections, verdict.records);
  // Sums are cast to unsigned long long so that %llu matches on every platform.
  std::printf("# received: records %llu, links %llu (up to going down %llu), records/links %.6f\n",
              static_cast<unsigned long long>(verdict.recordSum.rxBytes),
              static_cast<unsigned long long>(verdict.linkSum.rxBytes),
              static_cast<unsigned long long>(verdict.downSum.rxBytes),
              share(verdict.recordSum.rxBytes, verdict.linkSum.rxBytes));
  std::printf("# sent: records %llu, links %llu (up to going down %llu), records/links %.6f\n",
              static_cast<unsigned long long>(verdict.recordSum.txBytes),
              static_cast<unsigned long long>(verdict.linkSum.txBytes),
              static_cast<unsigned long long>(verdict.downSum.txBytes),
              share(verdict.recordSum.txBytes, verdict.linkSum.txBytes));
  std::printf("# problems %zu\n", verdict.problems.size());
  for (const auto& problem : verdict.problems) std::printf("# problem: %s\n", problem.c_str());
  return verdict.problems.empty() ? 0 : 1;
}
