// The dial-up entry name of a PPP link: pppd started with `linkname NAME` writes ppp-NAME.pid
// holding its pid and, once known, the interface name.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ratimo {

// /run and /var/run, and the same below RATIMO_ROOT (first) when it is set.
std::vector<std::filesystem::path> DefaultPppPidDirs();

// The link name of the running pppd that owns `ifName`, or "" when none says so.
std::string PppLinkName(const std::vector<std::filesystem::path>& pidDirs,
                        const std::string& ifName);

}  // namespace ratimo
