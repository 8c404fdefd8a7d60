// An update description with a good checksum over `body`, for tests of what is read from it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/update_description.h"

namespace ratimo::check::test {

inline UpdateDescription Described(const std::string& body) {
  char line[16];
  std::snprintf(line, sizeof line, ";%08X\n\n", UpdateChecksum(body));
  auto description = UpdateDescription::Parse(line + body);
  EXPECT_TRUE(description);
  return description ? *description : *UpdateDescription::Parse(";FFFFFFFF\n\n");
}

}  // namespace ratimo::check::test
