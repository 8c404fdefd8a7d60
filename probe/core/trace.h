// The probe's diagnostic trace: a level and a printf-style text. Discarded unless the
// environment variable LINEPROBE_TRACE names a level (1 information, 2 warnings, 3 errors),
// then written to stderr.
//
// The texts are fixed: every build of the probe writes the same lines, so the traces of two
// machines compare line by line, and those who read them search for the text as it stands.
// Some therefore name routines this code does not have ("SendEchoRequest" in the discovery
// call, "Deinitalize" with its spelling, "ppp_give_string", "at_lcp_get_option",
// "OS_SET_PPP_SIGNAL", the "at_..." refusals of PPPConfig): search for the text to find the place
// that writes it.
#pragma once

namespace ratimo::probe {

enum class TraceLevel { kInfo = 1, kWarning = 2, kError = 3 };

[[gnu::format(printf, 2, 3)]] void Trace(TraceLevel level, const char* format, ...);

}  // namespace ratimo::probe
