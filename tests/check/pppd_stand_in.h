// pppd for the wizard's runs on this host, whose kernel may have no PPP: it answers as pppd
// does when the concentrator refuses the dial-up test's dummy login. The dial itself is tested
// against the real pppd in a user-mode-linux guest (dial_test.cpp).
#pragma once
#include <filesystem>
#include <fstream>

namespace ratimo::check::test {

// Writes `folder`/pppd; put `folder` first on the wizard's PATH.
inline void WritePppdStandIn(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto program = folder / "pppd";
  std::ofstream(program) << "#!/bin/sh\n"
                            "# Only a private options file is a dial-up test's entry (after a peer of ours).\n"
                            "[ \"$1\" = call ] && shift 2\n"
                            "[ \"$1\" = file ] && [ \"$(stat -c %a \"$2\")\" = 600 ] || exit 2\n"
                            "grep -q '^nodetach$' \"$2\" && grep -q '^maxfail 1$' \"$2\" || exit 2\n"
                            "echo 'Plugin pppoe.so loaded.'\n"
                            "echo 'PPP session is 1'\n"
                            "echo 'Connect: ppp0 <--> eth0'\n"
                            "echo 'sent [PAP AuthReq id=0x1 user=\"teb-zqluf/896905\" password=<hidden>]'\n"
                            "echo 'PAP authentication failed'\n"
                            "exit 19\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
}

}  // namespace ratimo::check::test
