// What a user is told to do about a result code at the end of a failed run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ratimo::check {

// Driver profile 2 is the business access: its hotline sentences name the business lines.
inline constexpr int kBusinessProfile = 2;

struct Advice {
  std::string text;
  // The run ended with the router advice: no TCP/IP offer now, and the next run's access test
  // tells the user how to restore the router once the direct test passed.
  bool router = false;
};

// The advice for `code`; none for a code the table has no row for.
std::optional<Advice> AdviceFor(std::string_view code, int driverProfile);

}  // namespace ratimo::check
