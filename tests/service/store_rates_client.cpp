// The wizard's store of the line's rates as a process of its own, so a test can run it as any
// account: store_rates_client DOWNSTREAM UPSTREAM FASTPATH(0|1). Exit 0 when they were stored;
// else 1 and why not on standard output.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check/app/rates_store.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fputs("store_rates_client DOWNSTREAM UPSTREAM FASTPATH(0|1)\n", stderr);
    return 2;
  }
  const ratimo::LineConfig config{static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                                  static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                                  std::string(argv[3]) == "1"};
  const std::string notStored = ratimo::check::StoreRates(config);
  if (notStored.empty()) return 0;
  std::printf("%s\n", notStored.c_str());
  return 1;
}
