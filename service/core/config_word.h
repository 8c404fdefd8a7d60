// The setup configuration word "Config": access type, product, symmetric line and a change
// stamp, written by setup into the main key and applied once per stamp.
#pragma once
#include <cstdint>

namespace ratimo {

struct ServiceSettings;

// The stamp: the upper 16 bits.
constexpr std::uint32_t ConfigStamp(std::uint32_t word) { return word >> 16; }

// Whether `word` from the main key is a configuration not applied yet: nonzero, and its stamp
// differs from the one of `appliedCopy` (the copy in the Settings key).
bool ConfigWordIsNew(std::uint32_t word, std::uint32_t appliedCopy);

// Sets mode, lan, router, product and sdsl as the word says; other fields keep their values.
void ApplyConfigWord(std::uint32_t word, ServiceSettings& settings);

}  // namespace ratimo
