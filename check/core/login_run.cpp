/*
 * Runs one PPP test login over the first concentrator found and turns what it reports into result
 * lines, error codes and LoginState. RunLogin creates a Run and passes two callbacks to
 * RunLoginSession. PPP events go to Run::TakePpp, which uses TakeNegotiationEvent to record LCP
 * findings, addresses and the server's message, and logs the phase lines. Once the link is up, the
 * second callback checks Usable and AddressesIncomplete. It then either fetches the test page and
 * the update information (once per access test) or, in update mode, the update program. HTTP
 * statuses from Fetch reach Run::TakeStatus, and Run's mutex keeps lines from the probe's threads
 * in order.
 */
#include "check/core/login_run.h"

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "check/core/login_session.h"
#include "check/core/rejection_words.h"
#include "probe/session/ip_transfer.h"

namespace ratimo::check {
namespace {

using probe::session::PppEvent;

constexpr const char* kHostUniq = "PPPTest";

enum class Transfer { TestPage = 1, UpdateInfo = 2, UpdateProgram = 3 };

NegotiationStatus StatusOf(int detail) {
  switch (detail) {
    case PPP_STATUS_RUN_SUCCEEDED:
    // Two different success details both count as Success; any detail not listed gives None.
    case PPP_STATUS_SUCCESS: return NegotiationStatus::Success;
    case PPP_STATUS_ABORTED: return NegotiationStatus::Aborted;
    case PPP_STATUS_TIMED_OUT: return NegotiationStatus::TimedOut;
    case PPP_STATUS_FINAL: return NegotiationStatus::Final;
    default: return NegotiationStatus::None;
  }
}


std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string DottedAddress(std::uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &networkOrder, text, sizeof text) ? text : "0.0.0.0";
}

// One run's PPP events and HTTP statuses turned into result lines. They arrive on the probe's
// threads; one lock keeps the lines in order and the findings whole.
class Run {
 public:
  Run(LoginMode mode, std::string concentrator, LoginState& state, IStepReport& report)
      : mode_(mode), concentrator_(std::move(concentrator)), state_(state), report_(report) {
    // Pap mode configures PAP only, Chap mode CHAP only, and any other mode, such as Update,
    // configures both.
    findings_.papConfigured = mode != LoginMode::Chap;
    findings_.chapConfigured = mode != LoginMode::Pap;
  }

  void TakePpp(const PppEvent& e) {
    std::lock_guard lock(mutex_);
    // Phase events that TakeNegotiationEvent does not consume become progress lines; all other
    // unconsumed events are dropped.
    if (!TakeNegotiationEvent(e, findings_, addresses_, serverMessage_) && e.event == PPP_EVENT_PHASE)
      Progress(e.detail);
  }

  // After PPP: the link was up with what the server asked for.
  bool Usable() {
    std::lock_guard lock(mutex_);
    // Needs a seen LCP-up phase, at least one authentication protocol requested by the server, and
    // a Success status.
    return lcpUp_ && (findings_.serverWantsPap || findings_.serverWantsChap) &&
           findings_.status == NegotiationStatus::Success;
  }

  // IPCP opened without an own address or without a DNS server: no transfer is tried.
  bool AddressesIncomplete() {
    std::lock_guard lock(mutex_);
    // Slot 0 holds the local address and slot 2 the first DNS server; transfers go ahead only when
    // both are set.
    if (addresses_[0] != 0 && addresses_[2] != 0) return false;
    // Once an earlier run has reached the test server, missing addresses just skip the transfers,
    // with no new findings.
    if (state_.ipConnected) return true;
    if (addresses_[0] == 0) Fail({LogKind::Warning, "T2130", "IPCP: Es wurden keine IP-Adressen ausgehandelt. "});
    if (addresses_[2] == 0) {
      // This line names no code in the log, though the code is the run's.
      const std::string noDns = "IPCP: Es wurde kein DNS ausgehandelt!";
      Line({LogKind::Warning, "", noDns});
      // The error is set without going through Fail, so the logged line carries no code while the
      // run still gets T2230. Both warnings can occur in one run.
      report_.SetError("T2230", noDns);
      state_.passed = false;
    }
    return true;
  }

  void Line(const Finding& finding, bool replace = false) {
    report_.Report(finding, LogTarget::ProbeTests, replace);
  }
  // For callers outside Run's own locking methods, such as Fetch's callbacks.
  void Locked(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    work();
  }

  // The transfer has started: its DNS query was answered and the connection is on its way.
  // Said once, before any of the transfer's statuses.
  void Started() {
    // Called with the mutex held, both from TakeStatus and through Locked from Fetch's
    // name-resolved callback. Whichever comes first writes the lines; the second call does
    // nothing.
    if (startSaid_) return;
    startSaid_ = true;
    Line({LogKind::Ok, "T2041", "Anfrage an DNS Server erfolgreich."}, true);
    // Reaching this point marks the access test passed; later failures may clear it again.
    state_.passed = true;
    Line({LogKind::Info, "", "Aufbau einer IP Verbindung zu Testserver ..."});
  }

  void TakeStatus(Transfer transfer, int status) {
    std::lock_guard lock(mutex_);
    const int kind = status & 0xFFFF;
    if (transfer == Transfer::TestPage) {
      Started();
      if (kind == HTTP_STATUS_CONNECTED && !connected_) {
        connected_ = true;
        state_.ipConnected = true;
        Line({LogKind::Ok, "T2051", "Aufbau einer IP Verbindung zu Testserver erfolgreich."});
        Line({LogKind::Info, "", "Download einer Webseite vom Testserver ..."});
      } else if (kind == HTTP_STATUS_FINISHED) {
        Line({LogKind::Ok, "T2151", "Download einer Webseite vom Testserver erfolgreich."});
        pageStored_ = true;
      } else if (kind != HTTP_STATUS_CONNECTED && kind != HTTP_STATUS_PROGRESS) {
        PageFailed();
      }
    } else if (kind == HTTP_STATUS_PROGRESS) {
      // For the update transfers the upper 16 bits carry the percent: a progress status with 42
      // above the kind moves the bar to 42 of 100.
      report_.Progress(status >> 16, 100);
    } else if (kind == HTTP_STATUS_FINISHED && transfer == Transfer::UpdateInfo) {
      Line({LogKind::Ok, "T2251", "Download von Updateinformationen erfolgreich..."});
      state_.updateInfoDownloaded = true;
    } else if (kind == HTTP_STATUS_FINISHED) {
      Line({LogKind::Ok, "T2351", "Download der Update-Datei " + Quoted(program_) + " erfolgreich..."});
      state_.programDownloaded = true;
    } else if (kind != HTTP_STATUS_CONNECTED) {
      Failed(transfer);
    }
  }

  // A transfer that ended without success, by what it was to bring.
  void Failed(Transfer transfer) {
    switch (transfer) {
      case Transfer::TestPage: return PageFailed();
      case Transfer::UpdateInfo: return UpdateInfoFailed();
      case Transfer::UpdateProgram:
        Line({LogKind::Warning, "T2350", "Download der Update-Datei " + Quoted(program_) + " gescheitert..."});
        state_.programDownloaded = false;
    }
  }
  void ProgramStarts(const std::string& name) {
    // Kept for the success and failure lines of this transfer.
    program_ = name;
    Line({LogKind::Info, "", "Download der Update-Datei " + Quoted(name) + " ..."});
    report_.Progress(0, 100);
  }

  void PageFailed() {
    // connected_ tells whether the connection or the page download failed.
    if (connected_)
      Line({LogKind::Warning, "T2150", "Download einer Webseite vom Testserver gescheitert."});
    else
      Line({LogKind::Warning, "T2050", "Aufbau einer IP Verbindung zu Testserver gescheitert."});
  }
  void UpdateInfoFailed() {
    Line({LogKind::Warning, "T2250", "Download von Updateinformationen gescheitert."});
    state_.updateInfoDownloaded = false;
  }
  void NotResolved() {
    Fail({LogKind::Error, "T2040", "Anfrage an DNS Server gescheitert."});
  }

  bool PageStored() {
    std::lock_guard lock(mutex_);
    return pageStored_;
  }
  LcpFindings Findings() {
    std::lock_guard lock(mutex_);
    return findings_;
  }
  // Reads without the lock.
  std::uint32_t Address(int i) const { return addresses_[i]; }

 private:
  const char* Method() const { return mode_ == LoginMode::Pap ? "PAP" : "CHAP"; }

  // Logs the finding, makes its code the run's error and marks the run failed.
  void Fail(const Finding& finding) {
    Line(finding);
    report_.SetError(finding.code, finding.text);
    state_.passed = false;
  }

  void Progress(int detail) {
    // Once the test server was reached, later runs keep their login lines to themselves.
    if (state_.ipConnected && detail >= PPP_PHASE_PAP_START && detail <= PPP_PHASE_IPCP_SUCCESS) return;
    const std::string lcp = "LCP Verhandlungen mit " + Quoted(concentrator_) + " und Option " + Quoted(Method());
    switch (PhaseOf(detail)) {
      case LoginPhase::LcpStart:
        Line({LogKind::Info, "", "Starte " + lcp + "..."});
        break;
      case LoginPhase::LcpUp:
        // Usable() depends on this flag.
        lcpUp_ = true;
        // The update's own run shows it on the page only: its log is the download's.
        if (mode_ == LoginMode::Update)
          report_.PageLine(LogKind::Ok, lcp + " erfolgreich.", true);
        else
          Line({LogKind::Ok, "", lcp + " erfolgreich."}, true);
        break;
      case LoginPhase::LcpFailed:
        Line({LogKind::Warning, "", lcp + " gescheitert."}, true);
        break;
      case LoginPhase::AuthStart:
        Line({LogKind::Info, "", std::string("Starte Authentisierung mit Testkennung (") + Method() + ") ..."});
        break;
      case LoginPhase::AuthPassed:
        Line({LogKind::Ok, "T2021", std::string("Anmeldung mit Testkennung (") + Method() + ") erfolgreich."}, true);
        break;
      case LoginPhase::AuthRefused:
        Refused();
        break;
      case LoginPhase::IpcpStart:
        Line({LogKind::Info, "", "Starte IPCP Verhandlungen..."});
        break;
      case LoginPhase::IpcpUp:
        // The address and DNS lines are written only for the slots that were filled.
        if (addresses_[0]) Line({LogKind::Ok, "T2131", AddressesText(addresses_)}, true);
        if (addresses_[2]) Line({LogKind::Ok, "T2231", DnsText(addresses_)});
        break;
      case LoginPhase::Other:
        break;
    }
  }

  // The server refused the test login: its message, where it names the cause, decides the code.
  void Refused() {
    // Without a server message the code is T2020. A message that FindRejection knows replaces the
    // run's code with the rejection's access code. An unknown message falls back to T2020.
    const std::string failed = std::string("Anmeldung mit Testkennung (") + Method() + ") nicht erfolgreich!";
    Line({LogKind::Error, "T2020", failed}, true);
    state_.passed = false;
    if (serverMessage_.empty()) {
      report_.SetError("T2020", failed);
      return;
    }
    Line({LogKind::Info, "", "-> Servernachricht: " + Quoted(serverMessage_)});
    if (const auto rejection = FindRejection(serverMessage_)) {
      Line({LogKind::Continuation, "", rejection->explanation});
      const Finding named{LogKind::Error, rejection->accessCode,
                          "Anmeldung mit Testkennung nicht erfolgreich: " + Quoted(serverMessage_)};
      Line(named);
      // Replaces rather than sets, because the server's message names the cause more exactly than
      // any earlier failure.
      report_.ReplaceError(named.code, named.text);
    } else {
      report_.SetError("T2020", failed);
    }
  }

  const LoginMode mode_;
  const std::string concentrator_;
  LoginState& state_;
  IStepReport& report_;
  std::mutex mutex_;
  LcpFindings findings_;
  std::uint32_t addresses_[4]{};
  std::string serverMessage_;
  bool lcpUp_ = false;
  bool connected_ = false;
  bool startSaid_ = false;
  bool pageStored_ = false;
  std::string program_;  // the update program's file name (the update run)
};

// One document over the link; a name that never resolves, and a transfer that fails before its
// own status could tell, each end with their line and code. False when the name never resolved.
bool Fetch(Run& run, Transfer transfer, const std::string& url, const probe::session::PppSummary& link) {
  // An update program may be large: it has longer to arrive.
  const auto wait = std::chrono::seconds(transfer == Transfer::UpdateProgram ? 120 : 30);
  const FetchOutcome outcome = FetchDocument(
      link, url,
      [&] {
        // Only the test page has a start line to write once its name resolved.
        if (transfer == Transfer::TestPage) run.Locked([&] { run.Started(); });
      },
      [&](int status) { run.TakeStatus(transfer, status); }, wait);
  // For the test page and the update information an unresolved name means T2040 and false. The
  // update program falls through to Failed instead, giving warning T2350.
  if (!outcome.resolved && transfer != Transfer::UpdateProgram) {
    run.Locked([&] { run.NotResolved(); });
    return false;
  }
  // Here an unresolved name can only come from the update program.
  if (!outcome.resolved || outcome.Failed()) run.Locked([&] { run.Failed(transfer); });
  return outcome.resolved;
}

// The test page and the update information, once per access test.
void Downloads(Run& run, const LoginSettings& settings, LoginState& state, const probe::session::PppSummary& link) {
  InDownloadFolder folder(settings.downloadDir);
  // Without the folder nothing is fetched and testPageDone stays unset, so a later login tries
  // again.
  if (!folder.Entered()) return;
  std::error_code ignored;
  std::filesystem::remove(settings.downloadDir / probe::session::StoredDocumentName(settings.testUrl), ignored);
  http_set_user_agent(settings.userAgent.c_str());
  run.Line({LogKind::Info, "", "Anfrage an DNS Server ..."});
  // Set before the fetch, so a failed attempt is not repeated on later logins.
  state.testPageDone = true;
  // When the name never resolved, the update information is not attempted.
  if (!Fetch(run, Transfer::TestPage, settings.testUrl, link)) return;
  // The page's path is recorded only once the finished status came.
  if (run.PageStored()) state.testPage = settings.downloadDir / probe::session::StoredDocumentName(settings.testUrl);
  std::filesystem::remove(settings.downloadDir / probe::session::StoredDocumentName(settings.updateUrl), ignored);
  run.Line({LogKind::Info, "", "Download von Updateinformationen ..."});
  Fetch(run, Transfer::UpdateInfo, settings.updateUrl, link);
}

// The accepted update's program, over a run of its own after the test logins; the access
// test's result stays as they left it.
void UpdateProgram(Run& run, const LoginSettings& settings, LoginState& state, const probe::session::PppSummary& link) {
  InDownloadFolder folder(settings.downloadDir);
  if (!folder.Entered()) return;
  std::error_code ignored;
  std::filesystem::remove(settings.downloadDir / probe::session::StoredDocumentName(settings.programUrl), ignored);
  http_set_user_agent(settings.userAgent.c_str());
  // Reset before the attempt, so a failure leaves it false.
  state.programDownloaded = false;
  // The file name is the part after the last slash; with no slash, rfind gives npos, npos + 1
  // wraps to 0, and the whole URL is used.
  run.Locked([&] { run.ProgramStarts(settings.programUrl.substr(settings.programUrl.rfind('/') + 1)); });
  Fetch(run, Transfer::UpdateProgram, settings.programUrl, link);
}

}  // namespace

// Records negotiation facts; returns true for each event kind it consumes and false for the rest,
// such as phase events.
bool TakeNegotiationEvent(const PppEvent& e, LcpFindings& findings, std::uint32_t (&addresses)[4],
                          std::string& serverMessage) {
  switch (e.event) {
    case PPP_EVENT_SERVER_MESSAGE:
      serverMessage = e.text;
      return true;
    case PPP_EVENT_LCP_OPTION:
      if (e.detail == PPP_LCP_OPTION_MRU) findings.mruAcknowledged = true;
      if (e.detail == PPP_LCP_OPTION_AUTHENTICATION && e.value == PPP_PROTOCOL_CHAP) findings.serverWantsChap = true;
      if (e.detail == PPP_LCP_OPTION_AUTHENTICATION && e.value == PPP_PROTOCOL_PAP) findings.serverWantsPap = true;
      return true;
    case PPP_EVENT_NEGOTIATION_STATUS:
      // Once the status is Success or Final it stays, e.g. Success followed by Aborted remains
      // Success.
      if (findings.status != NegotiationStatus::Success && findings.status != NegotiationStatus::Final)
        findings.status = StatusOf(e.detail);
      return true;
    case PPP_EVENT_ADDRESS:
      // The offset from PPP_ADDRESS_LOCAL selects the slot; details outside the range are ignored.
      // The bytes are copied as they come, in network order.
      if (e.detail >= PPP_ADDRESS_LOCAL && e.detail <= PPP_ADDRESS_SECONDARY_DNS)
        std::memcpy(&addresses[e.detail - PPP_ADDRESS_LOCAL], e.address.data(), 4);
      return true;
    default:
      return false;
  }
}

// The PAP and CHAP variants of each step fold into one phase, so the log names the method from the
// mode instead.
LoginPhase PhaseOf(int detail) {
  switch (detail) {
    case PPP_PHASE_LCP_START: return LoginPhase::LcpStart;
    case PPP_PHASE_LCP_SUCCESS: return LoginPhase::LcpUp;
    case PPP_PHASE_LCP_FAILURE: return LoginPhase::LcpFailed;
    case PPP_PHASE_PAP_START:
    case PPP_PHASE_CHAP_START: return LoginPhase::AuthStart;
    case PPP_PHASE_PAP_SUCCESS:
    case PPP_PHASE_CHAP_SUCCESS: return LoginPhase::AuthPassed;
    case PPP_PHASE_PAP_FAILURE:
    case PPP_PHASE_CHAP_FAILURE: return LoginPhase::AuthRefused;
    case PPP_PHASE_IPCP_START: return LoginPhase::IpcpStart;
    case PPP_PHASE_IPCP_SUCCESS: return LoginPhase::IpcpUp;
    default: return LoginPhase::Other;
  }
}

std::string AddressesText(const std::uint32_t (&addresses)[4]) {
  // Slot 0 is the local address, slot 1 the server's.
  return "IPCP: Lokale IP-Adresse " + DottedAddress(addresses[0]) + ", Server IP-Adresse " + DottedAddress(addresses[1]) +
         ".";
}

std::string DnsText(const std::uint32_t (&addresses)[4]) {
  // Slots 2 and 3 are the first and second DNS server.
  return "IPCP: Zugewiesener DNS " + DottedAddress(addresses[2]) + ", zweiter DNS: " + DottedAddress(addresses[3]) + ". ";
}

std::optional<LcpFindings> RunLogin(probe::session::ProbeLink& link, DiscoveryStore& store, LoginMode mode,
                                    const LoginSettings& settings, LoginState& state, IStepReport& report,
                                    const std::atomic<bool>& abort) {
  const auto concentrators = store.Concentrators();
  // With no concentrator stored, nothing is logged and there are no findings.
  if (concentrators.empty()) return std::nullopt;
  // Lines name the first concentrator in store order.
  Run run(mode, concentrators.front().Name(), state, report);
  const LoginVariant variant{kHostUniq, settings.account, true};
  const auto outcome = RunLoginSession(
      link, store, variant, mode != LoginMode::Chap, mode != LoginMode::Pap, [&](const PppEvent& e) { run.TakePpp(e); },
      [&](const probe::session::PppSummary& up) {
        // After an abort, or on a link that is unusable or lacks addresses, nothing is fetched.
        // Otherwise update mode fetches the program, and the other modes fetch the downloads only
        // on the first usable login.
        if (abort || !run.Usable() || run.AddressesIncomplete()) return;
        if (mode == LoginMode::Update)
          UpdateProgram(run, settings, state, up);
        else if (!state.testPageDone)
          Downloads(run, settings, state, up);
      },
      abort);
  // A session that never came up yields no findings.
  if (!outcome.sessionUp) return std::nullopt;
  // A drop reported by the session becomes T1020, logged and set as the run's error.
  if (outcome.dropped) {
    const Finding dropped{LogKind::Error, "T1020",
                          "Breitband-PoP " + Quoted(outcome.concentrator) + " hat unerwartet die Verbindung getrennt (PADT)"};
    run.Line(dropped);
    report.SetError(dropped.code, dropped.text);
  }
  return run.Findings();
}

std::vector<Finding> LcpSummary(const LcpFindings& f, char codeLetter, bool withSupported) {
  std::vector<Finding> lines;
  std::string supported, unsupported;
  // A protocol the server asked for counts as supported even when it was not configured. One
  // configured but not asked for counts as unsupported. For example, Pap mode with a server asking
  // CHAP only gives supported "CHAP" and unsupported "PAP". MRU is always configured.
  const auto sort = [&](bool configured, bool taken, const char* name) {
    if (taken)
      supported += std::string(name) + ", ";
    else if (configured)
      unsupported += std::string(name) + ", ";
  };
  sort(true, f.mruAcknowledged, "MRU:1492");
  sort(f.papConfigured, f.serverWantsPap, "PAP");
  sort(f.chapConfigured, f.serverWantsChap, "CHAP");
  // Removes the trailing ", "; it is applied only to non-empty lists.
  const auto trimmed = [](std::string list) { return list.substr(0, list.size() - 2); };
  // For example, letter 'T' and "2001" give "T2001".
  const auto code = [&](const char* digits) { return codeLetter + std::string(digits); };
  // Option lines are left out after an abort or timeout, but are kept for None.
  if (f.status != NegotiationStatus::Aborted && f.status != NegotiationStatus::TimedOut) {
    if (withSupported && !supported.empty())
      lines.push_back({LogKind::Ok, "", "Der Server unterstützt folgende LCP-Optionen: \"" + trimmed(supported) + "\""});
    if (!unsupported.empty()) {
      // A warning when MRU was not acknowledged or no authentication was asked for; otherwise the
      // line is only informational.
      const bool serious = !f.mruAcknowledged || (!f.serverWantsPap && !f.serverWantsChap);
      lines.push_back({serious ? LogKind::Warning : LogKind::Info, "",
                       "Der Server unterstützt keine der folgenden LCP-Optionen: \"" + trimmed(unsupported) + "\""});
    }
  }
  switch (f.status) {
    case NegotiationStatus::Success:
      lines.push_back({LogKind::Ok, code("2001"), "PPP Verhandlungen erfolgreich abgeschlossen!"});
      break;
    case NegotiationStatus::Aborted:
      lines.push_back({LogKind::Error, code("2000"),
                       "PPP Verhandlungen nicht erfolgreich: \"Abbruch beim Aushandeln der Optionen\"!"});
      break;
    case NegotiationStatus::None:  // no answer at all: the negotiation ran into its time limit
    case NegotiationStatus::TimedOut:
      lines.push_back({LogKind::Error, code("2010"),
                       "PPP Verhandlungen nicht erfolgreich: \"Zeitüberschreitung beim Aushandeln der Optionen\"!"});
      break;
    // Final adds no closing line.
    case NegotiationStatus::Final:
      break;
  }
  return lines;
}

void ReportLcpFindings(const LcpFindings& f, LoginState& state, IStepReport& report) {
  for (const Finding& line : LcpSummary(f, 'T', true)) {
    report.Report(line, LogTarget::ProbeTests);
    // Each error line that carries a code sets the run's error and marks the run failed; the T
    // letter puts these lines among the login's codes.
    if (line.kind == LogKind::Error && !line.code.empty()) {
      report.SetError(line.code, line.text);
      state.passed = false;
    }
  }
}

}  // namespace ratimo::check
