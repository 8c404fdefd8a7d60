// The operator's update server as the tests stand it in: lighttpd on loopback serving
// descriptions that carry their checksum.
#pragma once
#include <filesystem>
#include <string>

#include "tests/rig/rig.h"

namespace ratimo::test {

// `body` behind the first line with its checksum, as the server hands a description out.
std::string ChecksummedDescription(const std::string& body);
// lighttpd on 127.0.0.1 at a free port serving `docroot`, its ".cgi" files run by the shell; its
// configuration and error log in `folder`. The address "http://127.0.0.1:PORT/".
std::string ServeOnLoopback(rig::Rig& rig, const std::filesystem::path& folder, const std::filesystem::path& docroot);

}  // namespace ratimo::test
