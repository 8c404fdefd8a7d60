// What the `lineprobe` commands share: the adapter, the concentrator's offer and session, the
// PPP login, and what went wrong said once on stderr.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lineprobe3.h"
#include "probe/session/probe_link.h"

namespace ratimo::probe::tool {

struct LoginOptions {
  std::string interface;
  std::string user;
  std::string password;
  std::string service;  // empty: any
  bool json = false;
};

// Every PPP event of a login as text, with what PPP reported.
struct PppReport {
  std::vector<std::string> events;
  std::string auth;  // "pap", "chap" or empty
  int signal = 0;
  std::string addresses[4];  // own, peer, primary and secondary DNS as text
  session::PppSummary summary;
};

struct SessionOutcome {
  const char* failure = nullptr;  // a result word, or null when everything worked
  std::uint16_t sessionId = 0;
  bool loggedIn = false;
  PppReport report;
};

// Opens the adapter, finds a concentrator, opens a session and logs in. While the PPP link is
// up it runs `whileUp`, whose failure word (or null) becomes the outcome's; then it ends the
// link, sends PADT and closes the adapter.
using WhileUp = std::function<const char*(const PppReport&)>;
SessionOutcome RunSession(const LoginOptions& options, const WhileUp& whileUp);

// The result word of an adapter that did not open, said once on stderr.
const char* OpenFailure(int result, const std::string& interface);
const char* DiscoveryFailure(int result, const std::string& interface);
// The PPP result signal as a word.
const char* SignalText(int signal);

// One line on stderr: `format` holds one %s for `detail`.
void Complain(const char* format, const std::string& detail);

}  // namespace ratimo::probe::tool
