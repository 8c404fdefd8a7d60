/*
 * Sends PADIs through the link until one is answered by a PADO, then sends a PADR in the same
 * record and judges the reply by its session number and error tag.
 */
#include "probe/session/session_open.h"


namespace ratimo::probe::session {

SessionOpening OpenSession(ProbeLink& link, PadxRecord& record, const std::string& service,
                           const std::string& hostUniq, int attempts) {
  int result = 0;
  for (int attempt = 0; attempt < attempts && result == PADX_RESULT_OK && record.code != PADX_CODE_PADO; ++attempt) {
    // On entry the code is the number of replies to wait for, here the first one. The reply's code
    // is read back from the same field.
    record.code = 1;
    result = link.Padx(record, PADX_CODE_PADI, service, hostUniq);
  }
  if (result != PADX_RESULT_OK) return {SessionFailure::SendFailed, result};
  if (record.code != PADX_CODE_PADO) return {SessionFailure::NoOffer, 0};
  record.code = 1;
  result = link.Padx(record, PADX_CODE_PADR, service, hostUniq);
  if (result != PADX_RESULT_OK) return {SessionFailure::SendFailed, result};
  // A PADS with an error tag or without a session number is a refusal.
  if (record.sessionId != 0 && record.error.type == 0) return {};
  // A PADS that is unusable counts as a refusal; any other code means no PADS came.
  return {record.code == PADX_CODE_PADS ? SessionFailure::Refused : SessionFailure::NoSession, 0};
}

}  // namespace ratimo::probe::session
