// The test login of the access test: a PPPoE session with a concentrator that answered, PPP
// with the built-in test account (PAP, then CHAP), and over the link the test page and the
// update information through the probe's own TCP/IP. Every PPP and HTTP event becomes a
// result line; a DNS answer over the link is what passes the access test.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check/core/discovery_store.h"
#include "check/core/step_report.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {

struct LoginSettings {
  probe::session::Account account;  // the built-in test account
  std::string testUrl;
  std::string updateUrl;            // base and file name of the update information
  std::string userAgent;
  std::filesystem::path downloadDir;  // private to the user; the probe stores documents there
  std::string programUrl = {};        // the accepted update's program (the update run only)
};

// What the runs of one access test found, across its PAP and CHAP runs.
struct LoginState {
  bool ipConnected = false;        // later runs then keep their PPP lines to themselves
  bool testPageDone = false;
  // The access test passed: a DNS answer over the link; a failure found after it takes it back.
  bool passed = false;
  bool updateInfoDownloaded = true;
  std::filesystem::path testPage;  // the downloaded test page, to show in the browser
  bool programDownloaded = false;  // the update run brought the update's program
};

// The test logins (the test page and the update information), and the run that fetches an
// accepted update's program (PAP and CHAP offered).
enum class LoginMode { Pap = 1, Chap = 2, Update = 3 };

// The negotiation status of a run: none, success, aborted by the peer, timed out, final (the
// server refused the login).
enum class NegotiationStatus { None = 0, Success = 1, Aborted = 3, TimedOut = 4, Final = 5 };

// What one run learnt of the server's LCP options.
struct LcpFindings {
  bool papConfigured = false;
  bool chapConfigured = false;
  bool mruAcknowledged = false;
  bool serverWantsPap = false;
  bool serverWantsChap = false;
  NegotiationStatus status = NegotiationStatus::None;
};

// What every login learns from PPP's events: the server's LCP options, how the negotiation
// ended, the addresses IPCP gave (network order) and the server's message. False for other
// events.
bool TakeNegotiationEvent(const probe::session::PppEvent& e, LcpFindings& findings, std::uint32_t (&addresses)[4],
                          std::string& serverMessage);
// PPP's phases as a login's lines follow them, PAP and CHAP alike.
enum class LoginPhase { Other, LcpStart, LcpUp, LcpFailed, AuthStart, AuthPassed, AuthRefused, IpcpStart, IpcpUp };
LoginPhase PhaseOf(int detail);
// IPCP's result lines: the own and the server's address; the two DNS servers.
std::string AddressesText(const std::uint32_t (&addresses)[4]);
std::string DnsText(const std::uint32_t (&addresses)[4]);

// One run on the adapter `link` is open on, with the first concentrator of `store`. None when
// no session came up (the run ends quietly; the evaluation then finds no success).
std::optional<LcpFindings> RunLogin(probe::session::ProbeLink& link, DiscoveryStore& store, LoginMode mode,
                                    const LoginSettings& settings, LoginState& state, IStepReport& report,
                                    const std::atomic<bool>& abort);

// The summary after the CHAP run: which options the server took, and how PPP ended. Only a
// negotiation that succeeded passes; one that never got an answer timed out.
// The summary's lines: the options the server took (with `withSupported`) and those it did not,
// and how PPP ended, with codes of `codeLetter`.
std::vector<Finding> LcpSummary(const LcpFindings& findings, char codeLetter, bool withSupported);
void ReportLcpFindings(const LcpFindings& findings, LoginState& state, IStepReport& report);

}  // namespace ratimo::check
