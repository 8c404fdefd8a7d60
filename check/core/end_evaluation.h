// The close of a failed run: the decisive code and its advice into the log.
#pragma once
#include <optional>

#include "check/core/advice.h"
#include "check/core/error_state.h"
#include "check/core/test_log.h"

namespace ratimo::check {

// Nothing when no code was set; otherwise logs the code and the advice for it and returns the
// advice (empty text for a code without one).
std::optional<Advice> EvaluateEnd(TestLog& log, const ErrorState& error, int driverProfile);

}  // namespace ratimo::check
