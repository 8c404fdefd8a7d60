// What the PPP engine reports to the caller's PppEventCallback, and its result signals.
#pragma once

namespace ratimo::probe {

namespace ppp_event {
inline constexpr int kNegotiated = 1;    // detail: LCP option, value: its value
inline constexpr int kResult = 2;        // detail: signal, or 0 when PPPRunTest succeeds
inline constexpr int kAddress = 3;       // detail 1..4, value: pointer to 4 bytes, network order
inline constexpr int kPeerMessage = 4;   // detail: length, value: pointer to the text
inline constexpr int kSessionFrame = 5;
inline constexpr int kProgress = 6;      // detail: progress
inline constexpr int kChallenge = 7;     // detail: name length, value: pointer to the name
}  // namespace ppp_event

namespace progress {
inline constexpr int kLcpStarts = 1;
inline constexpr int kLcpOpened = 2;
inline constexpr int kTerminateRequest = 3;
inline constexpr int kPapStarts = 4;
inline constexpr int kPapAck = 5;
inline constexpr int kPapNak = 6;
inline constexpr int kChapStarts = 7;
inline constexpr int kChapSuccess = 8;
inline constexpr int kChapFailure = 9;
inline constexpr int kIpcpStarts = 10;
inline constexpr int kIpcpOpened = 11;
}  // namespace progress

namespace ppp_signal {
inline constexpr int kNone = 0;
inline constexpr int kNetworkUp = 1;
inline constexpr int kPeerTerminated = 3;
inline constexpr int kTerminateTimeout = 4;
inline constexpr int kAuthenticationFailed = 5;
}  // namespace ppp_signal

}  // namespace ratimo::probe
