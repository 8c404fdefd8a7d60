// The lines the function server's steps (line configuration, report upload) show for their
// login: the concentrator's answer in place of its progress line, a refusal with the server's
// message and what its words mean.
#include "check/core/server_login_lines.h"

#include <gtest/gtest.h>

#include "lineprobe3.h"
#include "tests/check/recording_report.h"

namespace ratimo::check {
namespace {

probe::session::PppEvent Phase(int detail) {
  probe::session::PppEvent e;
  e.event = PPP_EVENT_PHASE;
  e.detail = detail;
  return e;
}

probe::session::PppEvent Message(const std::string& text) {
  probe::session::PppEvent e;
  e.event = PPP_EVENT_SERVER_MESSAGE;
  e.text = text;
  return e;
}

TEST(ServerLoginLines, TheConcentratorsAnswerTakesThePlaceOfItsProgressLine) {
  struct Case {
    const char* name;
    std::vector<probe::session::PppEvent> events;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"up",
       {Phase(PPP_PHASE_LCP_START), Phase(PPP_PHASE_LCP_SUCCESS)},
       {"page I: Verbindungsaufbau mit Breitband-PoP...",
        "(replace) page OK: Verbindungsaufbau mit Breitband-PoP erfolgreich."}},
      {"no answer",
       {Phase(PPP_PHASE_LCP_START), Phase(PPP_PHASE_LCP_FAILURE)},
       {"page I: Verbindungsaufbau mit Breitband-PoP...",
        "(replace) page E: Verbindungsaufbau mit Breitband-PoP gescheitert!"}},
      {"refused with a message",
       {Message("Login incorrect"), Phase(PPP_PHASE_PAP_FAILURE)},
       {"page C: -> Servernachricht: \"Login incorrect\""}},
      {"refused without one", {Phase(PPP_PHASE_PAP_FAILURE)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecordingReport report;
    ServerLoginLines lines(report);
    for (const auto& event : c.events) lines.TakePpp(event);
    EXPECT_EQ(report.lines, c.lines);
  }
}

}  // namespace
}  // namespace ratimo::check
