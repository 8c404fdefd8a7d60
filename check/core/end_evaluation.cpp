/*
 * When the run holds an error code, writes the code and its advice to the log and returns the
 * advice; with no code it logs nothing.
 */
#include "check/core/end_evaluation.h"

namespace ratimo::check {

std::optional<Advice> EvaluateEnd(TestLog& log, const ErrorState& error, int driverProfile) {
  if (error.Empty()) return std::nullopt;
  log.Log(LogKind::Continuation, LogTarget::Catalogue, "");
  log.Log(LogKind::Error, LogTarget::Catalogue, "******* Ermittelter Fehlerwert: \"" + error.Code() + "\" *******");
  // A code without advice yields a default Advice, whose empty text is not logged.
  Advice advice = AdviceFor(error.Code(), driverProfile).value_or(Advice{});
  if (!advice.text.empty()) log.Log(LogKind::Continuation, LogTarget::EndAdvice, advice.text);
  return advice;
}

}  // namespace ratimo::check
