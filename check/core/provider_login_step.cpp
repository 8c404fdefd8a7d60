/*
 * Runs the provider login over every adapter that passed: rediscovers its concentrator, then runs
 * a login session with PAP and then CHAP wherever the provider's flags allow. Each session's PPP
 * events feed a ProviderRun, which turns them into report lines and errors and sets the shared
 * passed flag. Events arrive on probe threads, so a run's state sits behind its mutex. After each
 * session the LCP summary is reported, and RunProviderLogin ends with the overall verdict and the
 * page text for the next step.
 */
#include "check/core/provider_login_step.h"

#include <mutex>

#include "check/core/login_run.h"
#include "check/core/login_session.h"
#include "check/core/rejection_words.h"
#include "check/core/server_login_lines.h"

namespace ratimo::check {
namespace {

using probe::session::PppEvent;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }


// One login run's events as the step's lines; they come on the probe's threads.
class ProviderRun {
 public:
  ProviderRun(const ProviderLogin& login, bool pap, std::string concentrator, IStepReport& report, bool& passed)
      : login_(login), pap_(pap), concentrator_(std::move(concentrator)), report_(report), passed_(passed) {
    // Records which method this run offers, for the LCP summary built from the findings.
    findings_.papConfigured = pap;
    findings_.chapConfigured = !pap;
  }

  void TakePpp(const PppEvent& e) {
    std::lock_guard lock(mutex_);
    // Events TakeNegotiationEvent takes go no further; the server message and addresses used later
    // are the ones passed to it here.
    if (TakeNegotiationEvent(e, findings_, addresses_, message_)) return;
    if (e.event == PPP_EVENT_SERVER_TEXT && !e.text.empty())
      Line({LogKind::Continuation, "", "Authentifizierungsabfrage von " + Quoted(e.text) + "..."});
    else if (e.event == PPP_EVENT_PHASE)
      Phase(e.detail);
  }

  LcpFindings Findings() {
    std::lock_guard lock(mutex_);
    return findings_;
  }

 private:
  const char* Method() const { return pap_ ? "PAP" : "CHAP"; }
  const std::string& Name() const { return login_.provider.name; }
  void Line(const Finding& finding, bool replace = false) { report_.Report(finding, LogTarget::ProbeTests, replace); }
  void Fail(const Finding& finding) {
    Line(finding);
    report_.SetError(finding.code, finding.text);
    passed_ = false;
  }

  // Called from AuthPassed with replace set, so the success line overwrites the line before it. It
  // also clears any earlier error and marks the step passed.
  void Succeeded(bool replace) {
    Line(login_.ownData ? Finding{LogKind::Ok, "I3021", "Anmeldung mit Benutzerkennung erfolgreich."}
                        : Finding{LogKind::Ok, "I2021",
                                  "Anmeldung mit Testkennung des Internet Providers " + Quoted(Name()) + " erfolgreich."},
         replace);
    report_.ClearError();
    passed_ = true;
  }

  void Phase(int detail) {
    switch (PhaseOf(detail)) {
      case LoginPhase::LcpFailed:
        Line({LogKind::Warning, "",
              "LCP Verhandlungen mit " + Quoted(concentrator_) + " und Option " + Quoted(Method()) + " gescheitert."});
        break;
      case LoginPhase::AuthStart:
        Line({LogKind::Info, "", std::string("Starte Authentisierung mit Testkennung (") + Method() + ") ..."});
        break;
      case LoginPhase::AuthPassed:
        Succeeded(true);
        break;
      case LoginPhase::AuthRefused:
        Refused();
        break;
      case LoginPhase::IpcpStart:
        // IPCP is only followed when addresses were asked for (ack).
        if (login_.provider.ack) Line({LogKind::Info, "", "Starte IPCP Verhandlungen..."});
        break;
      case LoginPhase::IpcpUp:
        if (login_.provider.ack) Addresses();
        break;
      default:
        break;
    }
  }

  void Addresses() {
    // Slot 0 being zero means no IP address was negotiated, and slot 2 being zero means no DNS
    // server. Either case fails the step even after a successful authentication.
    if (addresses_[0])
      Line({LogKind::Ok, "I2131", AddressesText(addresses_)});
    else
      Fail({LogKind::Warning, "I2130", "IPCP: Es wurden keine IP-Adressen ausgehandelt. "});
    if (addresses_[2])
      Line({LogKind::Ok, "I2231", DnsText(addresses_)});
    else
      Fail({LogKind::Warning, "I2230", "IPCP: Es wurde kein DNS ausgehandelt!"});
  }

  // The provider refused the login; its message, where it names the cause, decides the code.
  void Refused() {
    const bool own = login_.ownData;
    const Finding failed =
        own ? Finding{LogKind::Error, "I3020",
                      std::string("Anmeldung mit Benutzerdaten und der Option (") + Method() + ") nicht erfolgreich!"}
            : Finding{LogKind::Error, "I2020",
                      "Anmeldung mit Testkennung des Internet Providers " + Quoted(Name()) + " und der Option (" +
                          Method() + ") nicht erfolgreich!"};
    // When addresses were asked for, or the data are the user's own, the generic failure
    // overwrites the previous line.
    if (login_.provider.ack || own) Line({LogKind::Error, "", failed.text}, true);
    const auto rejection = message_.empty() ? std::nullopt : FindRejection(message_);
    if (!message_.empty()) {
      Line({LogKind::Continuation, "", "-> Servernachricht: " + Quoted(message_)});
      if (rejection) Line({LogKind::Continuation, "", rejection->explanation});
    }
    // A recognised rejection of a test account by the provider's platform counts as a pass, but
    // only when no addresses were asked for.
    if (rejection && !own && !login_.provider.ack && rejection->platformReached) {
      // The provider's platform knew the test account well enough to refuse it by name.
      Succeeded(false);
      return;
    }
    if (rejection) {
      const std::string text = own ? "Anmeldung mit Benutzerkennung nicht erfolgreich: " + Quoted(message_)
                                   : "Anmeldung mit Testkennung des Internet Providers " + Quoted(Name()) +
                                         " nicht erfolgreich: " + Quoted(message_);
      // The rejection picks its code from the I3 family for the user's own data, or from the I2
      // family for the test account.
      const Finding named{LogKind::Error, own ? rejection->ownCode : rejection->providerCode, text};
      Line(named);
      report_.ReplaceError(named.code, named.text);
      return;
    }
    // With no message, or none FindRejection recognises, the generic failure is reported.
    Line(failed);
    report_.ReplaceError(failed.code, failed.text);
  }

  const ProviderLogin& login_;
  const bool pap_;
  const std::string concentrator_;
  IStepReport& report_;
  bool& passed_;
  std::mutex mutex_;
  LcpFindings findings_;
  std::uint32_t addresses_[4]{};
  std::string message_;
};

}  // namespace

ProviderLoginResult RunProviderLogin(const AdapterTable& adapters, const ProviderLogin& asked, IStepReport& report,
                                     const std::atomic<bool>& abort) {
  ProviderLoginResult result;
  // The user's own data are always tested up to the addresses the provider hands out.
  ProviderLogin login = asked;
  // Forcing ack makes the run follow IPCP and check the addresses and DNS for the user's own data.
  if (login.ownData) login.provider.ack = true;
  const std::string& name = login.provider.name;
  report.ClearError();
  report.Report({LogKind::Header, "", "Starte Internet Provider Test..."}, LogTarget::ProbeTests);
  const LoginVariant variant{"LineProbe ISP", login.account, false, login.provider.ack};
  bool passed = false;
  for (const auto& adapter : adapters.rows) {
    // Adapters that failed the access test are skipped, and so is every adapter once abort is set.
    if (!adapter.passed || abort) continue;
    const Rediscovery found = Rediscover(adapter, abort, [&](probe::session::ProbeLink& link, DiscoveryStore& store) {
      std::string names;
      for (const auto& c : store.Concentrators()) names += (names.empty() ? "" : ", ") + Quoted(c.Name());
      report.PageLine(LogKind::Info, "Gefundener Breitband-PoP: " + names);
      // Set only inside the callback, which runs once a concentrator has answered.
      result.runStarted = true;
      // PAP runs first, then CHAP; each runs only if its flag bit is set and abort is not.
      for (const bool pap : {true, false}) {
        if (abort || !login.provider.Has(pap ? provider_flags::kPap : provider_flags::kChap)) continue;
        ProviderRun run(login, pap, store.Concentrators().front().Name(), report, passed);
        RunLoginSession(
            link, store, variant, pap, !pap, [&](const probe::session::PppEvent& e) { run.TakePpp(e); },
            [](const probe::session::PppSummary&) {}, abort);
        // Errors in the LCP summary also become the step's error.
        for (const Finding& line : LcpSummary(run.Findings(), 'I', false)) {
          report.Report(line, LogTarget::ProbeTests);
          if (line.kind == LogKind::Error) report.SetError(line.code, line.text);
        }
      }
    });
    // The concentrator answered in the earlier step but does not answer now.
    if (found == Rediscovery::NoAnswer)
      report.Report({LogKind::Error, "",
                     "Ein unerwarteter Fehler ist aufgetreten, es wurde kein \"PADO\" vom Breitband PoP empfangen, "
                     "obwohl im vorigen Schritt dies erfolgreich getestet wurde."},
                    LogTarget::ProbeTests);
  }
  result.aborted = abort;
  // An abort overrides any pass.
  result.passed = passed && !result.aborted;
  if (result.passed) {
    report.Report({LogKind::Ok, "", "Orvel Verbindungstest zum Internet Provider " + Quoted(name) + " erfolgreich!"},
                  LogTarget::ProbeTests);
    // Only a passed login reports a special client.
    result.specialClient = login.provider.Has(provider_flags::kSpecialClient);
    if (result.specialClient) {
      report.PageLine(LogKind::Info, "Ihr Internet Provider verwendet einen speziellen Client als Zugangssoftware. Eine Prüfung");
      report.PageLine(LogKind::Info, "des Zugangs über diese Software kann hier nicht durchgeführt werden.");
    } else {
      report.PageLine(LogKind::Info, "In den nächsten Schritten wird die interne DSL-Konfiguration des PC überprüft.");
      report.PageLine(LogKind::Info, "Klicken Sie hierzu auf \"Weiter\".");
    }
    return result;
  }
  if (result.aborted) {
    report.Report(
        {LogKind::Warning, "", "Orvel Verbindungstest zum Internet Provider " + Quoted(name) + " wurde abgebrochen!"},
        LogTarget::ProbeTests);
    return result;
  }
  report.Report({LogKind::Error, "", "Orvel Verbindungstest zum Internet Provider " + Quoted(name) + " gescheitert!"},
                LogTarget::ProbeTests);
  // The extra guidance is only shown when no login session was run at all.
  if (!result.runStarted)
    for (const char* line : {"Die Ursache des Fehlers konnte noch nicht eindeutig ermittelt werden.",
                             "Mit der Beantwortung einiger Fragen zu Ihrem Anschluss",
                             "können Sie helfen, die Fehlerursache einzugrenzen.", "Klicken Sie hierzu auf \"Weiter\"."})
      report.PageLine(LogKind::Info, line);
  return result;
}

}  // namespace ratimo::check
