/*
 * Both checks drop an answer whose identifier is not that of the last Configure-Request, tracing
 * the reason under the caller's label. CheckAnswer then parses the option list, while AckMatches
 * compares the Ack byte for byte with the kept request.
 */
#include "probe/ppp/answer_checks.h"

#include <algorithm>

#include "probe/core/trace.h"

namespace ratimo::probe {

void TraceMalformed(const char* what, wire::OptionError error) {
  Trace(TraceLevel::kWarning, "%s: %s\n", what,
        error == wire::OptionError::kBadHeaderLength ? "bad header length" : "ran out of data");
}

std::optional<wire::ConfigOptions> CheckAnswer(const char* what, std::uint8_t lastRequestId,
                                               std::uint8_t identifier, std::span<const std::uint8_t> data) {
  if (identifier != lastRequestId) {
    Trace(TraceLevel::kWarning, "%s: wrong ID\n", what);
    return std::nullopt;
  }
  auto parsed = wire::ParseConfigOptions(data);
  if (!parsed) {
    TraceMalformed(what, parsed.Error());
    return std::nullopt;
  }
  return *parsed;
}

bool AckMatches(const char* what, std::uint8_t lastRequestId, std::uint8_t identifier,
                const std::optional<std::vector<std::uint8_t>>& request, std::span<const std::uint8_t> data) {
  if (identifier != lastRequestId) {
    Trace(TraceLevel::kWarning, "%s: wrong ID\n", what);
    return false;
  }
  // A missing request is traced as an error rather than a warning, since there is nothing to
  // compare.
  if (!request) {
    Trace(TraceLevel::kError, "%s: out of packets\n", what);
    return false;
  }
  // The size check comes first, so std::equal never reads past the end of data.
  if (request->size() != data.size()) {
    Trace(TraceLevel::kWarning, "%s: buffer length mismatch\n", what);
    return false;
  }
  if (!std::equal(request->begin(), request->end(), data.begin())) {
    Trace(TraceLevel::kWarning, "%s: data mismatch\n", what);
    return false;
  }
  return true;
}

}  // namespace ratimo::probe
