/*
 * Runs the PPPoE access test over the machine's adapters and turns what it finds into log lines,
 * an error code and the wizard's next step. AccessProbe::Run first polls the internal modems.
 * Then, for each usable adapter (or only the chosen one), it opens a ProbeLink whose received
 * records feed a DiscoveryStore. On that same link and store it runs, in order, discovery PADIs, a
 * service request, session requests with their teardown and, outside setup mode, the PAP and CHAP
 * login runs. Flags, concentrator names and update-information values gather in members across
 * adapters, and End reads them once to build the result.
 */
#include "check/core/access_probe_step.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "check/core/discovery_store.h"
#include "check/core/navigation.h"
#include "check/core/rich_text.h"
#include "check/core/update_check.h"
#include "common/update_description.h"
#include "probe/session/ip_transfer.h"
#include "probe/session/probe_link.h"

namespace ratimo::check {
namespace {

using namespace std::chrono_literals;

constexpr int kAttempts = 5;
// Goes into the request's code field on the first attempt, and later while the store has found
// nothing; other attempts use the number of concentrators found.
constexpr unsigned kRepliesWhenUnknown = 16;
// One modem may take up to 41 polls with a 5 s pause between them, so about 200 s. Progress
// reaches 40 of 40, because the 41st poll breaks before reporting.
constexpr int kModemPolls = 41;
constexpr auto kModemPollPause = 5s;
constexpr std::size_t kMaxProgramName = 47;
// Put in front of the specific message in the step's error text, for faults that lie in this PC's
// own setup.
constexpr const char* kLocalFault = "Lokaler Fehler in der PC-Konfiguration.\n";

struct ModemRow {
  int kind;
  const char* name;
};
// Queried by index 0 to 3 in WaitForModems. The kind is built into the finding codes and the name
// into the log lines.
const ModemRow kModems[] = {{4, "Orvel Modem"}, {6, "Orvel USB Modem"}, {5, "Orvel PCI Modem"}, {5, "Orvel USB Modem"}};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The separator goes only between items, so {"a","b"} with ", " gives "a, b", and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

// Turns a failed open or send result into the user's message. A result not listed here gets the
// generic adapter-access line.
std::string OpenFailureText(int result, const std::string& adapter) {
  switch (result) {
    case PADX_RESULT_NO_MAC_ADDRESS:
      return "Ungültiger Ethernet-Adapter " + Quoted(adapter) + ", konnte MAC-Adresse nicht lesen!";
    case PADX_RESULT_CANNOT_OPEN: return "Konnte Adapter " + Quoted(adapter) + " nicht öffnen!";
    case PADX_RESULT_NO_EVENT: return "Konnte Event nicht erstellen!";
    case PADX_RESULT_NO_RECEIVE_BUFFERS: return "Konnte Empfangspakete nicht erstellen!";
    case PADX_RESULT_CANNOT_RECEIVE: return "Konnte Empfang über " + Quoted(adapter) + " nicht starten!";
    case PADX_RESULT_LINK_DOWN: return "Kein Netzwerkzugriff über " + Quoted(adapter) + ": Netzwerkkabel nicht gesteckt?";
    default: return "Zugriff auf Netzwerkkarte " + Quoted(adapter) + " gescheitert";
  }
}

// The accepted update's program over the access test's link: a login run of its own.
class ProbeFetcher final : public IUpdateFetcher {
 public:
  // Holds only references, so it must not outlive the link, store and login state it was built
  // from; CheckUpdates keeps it on its own stack frame.
  ProbeFetcher(probe::session::ProbeLink& link, DiscoveryStore& store, const LoginSettings& login, LoginState& state,
               IStepReport& report, const std::atomic<bool>& abort)
      : link_(link), store_(store), login_(login), state_(state), report_(report), abort_(abort) {}

  // Reuses the login settings with the program address swapped in and runs an Update-mode login,
  // sharing the probe's login state. The progress callback is ignored. The fetch counts as done
  // only if the program was downloaded, no abort came, and any needed rename succeeded.
  UpdateFetchResult Fetch(const std::string& url, const std::filesystem::path& file,
                          const std::function<void(std::uint64_t)>&) override {
    LoginSettings settings = login_;
    settings.programUrl = url;
    RunLogin(link_, store_, LoginMode::Update, settings, state_, report_, abort_);
    const bool fetched = state_.programDownloaded && !abort_;
    // The probe names what it stores by the address's path; the program goes where it is asked for.
    const auto stored = settings.downloadDir / probe::session::StoredDocumentName(url);
    std::error_code failed;
    // The error_code overload reports a failed rename without throwing; when no rename is needed,
    // failed stays clear.
    if (fetched && stored != file) std::filesystem::rename(stored, file, failed);
    return {fetched && !failed, abort_.load(), {}};
  }

 private:
  probe::session::ProbeLink& link_;
  DiscoveryStore& store_;
  const LoginSettings& login_;
  LoginState& state_;
  IStepReport& report_;
  const std::atomic<bool>& abort_;
};

class AccessProbe {
 public:
  // host is the RunAccessProbe parameter held by reference, which stays valid only for the one Run
  // call made there.
  AccessProbe(AdapterTable& adapters, const AccessProbeSettings& settings, AccessProbeHost& host)
      : adapters_(adapters), settings_(settings), host_(host), report_(host.report) {}

  AccessProbeResult Run() {
    // Clears any error code left from before, so only this run's findings decide the step's code.
    report_.ClearError();
    Line({LogKind::Header, "", "Starte PPP over Ethernet Test..."});
    WaitForModems();
    for (auto& adapter : adapters_.rows) {
      if (!adapter.Has(adapter_flags::kUsable)) continue;
      // onlyAdapter is compared with the interface name, not with the name shown to the user.
      if (!settings_.onlyAdapter.empty() && adapter.serviceName != settings_.onlyAdapter) continue;
      TestAdapter(adapter);
    }
    return End();
  }

 private:
  void Line(const Finding& finding) { report_.Report(finding, LogTarget::ProbeTests); }
  void Page(LogKind kind, const std::string& text) { report_.PageLine(kind, text); }

  // For each of the four modem rows, polling stops silently when the modem is absent or ready. It
  // logs a success when the modem synchronises, and sets an error after 41 polls. An abort ends
  // the whole wait, not just the current row.
  void WaitForModems() {
    int seen = 0;
    for (int row = 0; row < 4; ++row) {
      const ModemRow& modem = kModems[row];
      for (int polls = 0;;) {
        if (host_.abort) return;
        const ModemReading reading = host_.modems.Query(row);
        if (reading.state == ModemState::Absent || reading.state == ModemState::Ready) break;
        // The first poll that sees a modem still working announces it; from the second modem on
        // the name gets a number, such as "#2".
        if (polls == 0) {
          ++seen;
          Page(LogKind::Info, std::string(modem.name) + (seen > 1 ? " #" + std::to_string(seen) : "") + " gefunden.");
        }
        // This is checked after the announcement, so a modem that is already synchronised at the
        // first poll is still announced. For kind 4 the code becomes "T0421".
        if (reading.state == ModemState::Synchronised) {
          Line({LogKind::Ok, "T0" + std::to_string(modem.kind) + "21",
                std::string("Das ") + modem.name + " hat sich mit dem DSLAM synchronisiert."});
          break;
        }
        // The error is set, but the loop goes on to the next modem row. A later answering
        // concentrator can still clear the error through EvaluateOffers.
        if (++polls >= kModemPolls) {
          const std::string code = modem.kind == 4 ? "T0420" : modem.kind == 5 ? "T0520" : "T0?20";
          Line({LogKind::Error, code, "Das Orvel Modem konnte sich nicht mit dem DSLAM synchronisieren!"});
          report_.SetError(code, "Das Orvel Modem konnte sich nicht mit der Gegenstelle im Netz der Telvana "
                                 "synchronisieren.");
          break;
        }
        Page(LogKind::Warning, reading.message);
        report_.Progress(polls, kModemPolls - 1);
        // Without a sleep function the polls run back to back.
        if (host_.sleep) host_.sleep(kModemPollPause);
      }
    }
  }

  void OpenFailed(int result, const AdapterEntry& adapter) {
    // Link down gets K1120; every other open or send failure gets K1020.
    const Finding failure{LogKind::Error, result == PADX_RESULT_LINK_DOWN ? "K1120" : "K1020",
                          OpenFailureText(result, adapter.displayName)};
    Line(failure);
    report_.SetError(failure.code, kLocalFault + failure.text);
  }

  // Each adapter gets its own store and link, so replies never mix between adapters. Every early
  // return after an abort marks the row aborted, which End later counts.
  void TestAdapter(AdapterEntry& adapter) {
    if (host_.abort) return Aborted(adapter);
    DiscoveryStore store;
    Line({LogKind::Info, "", "Orvel Test mit " + Quoted(adapter.displayName)});
    // The callback hands every received record to the store. The store is declared before the
    // link, so it is destroyed after it and outlives any callback.
    probe::session::ProbeLink link(adapter.serviceName, [&](PadxRecord& record) { store.Take(record); });
    if (!link.IsOpen()) return OpenFailed(link.OpenResult(), adapter);
    Line({LogKind::Ok, "K1021", "Netzwerkadapter " + Quoted(adapter.displayName) + " kann geöffnet werden"});
    bool listed = false;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (host_.abort) return Aborted(adapter);
      report_.Progress(attempt, kAttempts);
      PadxRecord request{};
      const std::size_t found = store.Found();
      // For example, attempt 1 asks for 16; attempt 3 with two concentrators found asks for 2;
      // attempt 3 with none found asks for 16 again.
      request.code = static_cast<std::uint32_t>(attempt == 1 || found == 0 ? kRepliesWhenUnknown : found);
      const int sent = link.Padx(request, PADX_CODE_PADI, "",
                                 "LineProbe MP " + std::to_string(attempt) + "/" + std::to_string(kAttempts));
      // A failed send ends the adapter as an open failure, and the remaining attempts are skipped.
      if (sent != PADX_RESULT_OK) return OpenFailed(sent, adapter);
      // The concentrators are listed once, after the first attempt by which any of them has
      // answered.
      if (!listed && store.Found() > 0) {
        listed = true;
        ListConcentrators(store);
      }
      if (store.AnyOffer()) {
        adapter.passed = true;
        // In setup mode no login runs, so any offer on any adapter is enough to pass the step.
        if (settings_.setupMode) passed_ = true;
      }
    }
    // This runs even when nothing answered, so the T1000 lines still appear; only after it does an
    // empty store end the adapter.
    EvaluateOffers(store, adapter);
    if (store.Found() == 0) return;
    // Names add up across adapters, so a concentrator that answers over two adapters is listed
    // twice.
    for (const auto& concentrator : store.Concentrators()) concentrators_.push_back(concentrator.Name());
    if (host_.abort) return Aborted(adapter);
    ServiceTest(link, store);
    SessionTest(link, store);
    if (host_.abort) return Aborted(adapter);
    if (!settings_.setupMode) Login(link, store, adapter);
  }

  void ListConcentrators(DiscoveryStore& store) {
    std::vector<std::string> names;
    for (const auto& concentrator : store.Concentrators()) names.push_back(Quoted(concentrator.Name()));
    Page(LogKind::Info, "Gefundener Breitband-PoP: " + Joined(names, ", "));
    for (const auto& concentrator : store.Concentrators()) {
      const auto services = concentrator.Services();
      Line({LogKind::Ok, "T1001",
            "Breitband-PoP " + Quoted(concentrator.Name()) + " anwortet (PADO)" +
                (services.empty() ? "" : " mit Service \"" + Joined(services, "\",\"") + "\"")});
    }
  }

  void NoAnswer(const AdapterEntry& adapter) {
    Page(LogKind::Error, "Kein Zugriff über " + Quoted(adapter.displayName) + "!");
    Line({LogKind::Error, "T1000", "Breitband-PoP anwortet nicht über " + Quoted(adapter.displayName) + " (PADO)"});
  }

  // Each concentrator is judged by its plain offers out of the five PADIs. None gives the
  // no-answer lines. One to three, such as 3 of 5, give the partial-success warnings. Four or more
  // give success.
  void EvaluateOffers(DiscoveryStore& store, const AdapterEntry& adapter) {
    const auto concentrators = store.Concentrators();
    if (concentrators.empty()) return NoAnswer(adapter);
    for (const auto& concentrator : concentrators) {
      const std::string both = Quoted(concentrator.Name()) + " über " + Quoted(adapter.displayName);
      if (concentrator.plainOffers == 0) {
        NoAnswer(adapter);
        continue;
      }
      if (concentrator.plainOffers < 4) {
        Line({LogKind::Warning, "",
              "Wiederholte Zugriffe auf " + Quoted(concentrator.Name()) + " mit " + Quoted(adapter.displayName) +
                  " teilweise erfolgreich."});
        Line({LogKind::Warning, "", "Mögl. Ursachen z.B. Wartungsarbeiten, lokale Verkabelung"});
      } else {
        Line({LogKind::Ok, "", "Zugriff auf " + both + " erfolgreich"});
      }
      // An answering concentrator outweighs an earlier adapter's failure.
      report_.ClearError();
    }
  }

  // Sends one PADI that names the configured service. If no concentrator gives a service offer,
  // each one gets a T1110 line and the error names the first. Otherwise each offering concentrator
  // is checked for the exact service name. A wrong name sets T1010 only while no right answer has
  // been seen, and serviceCorrect_ carries over across adapters.
  void ServiceTest(probe::session::ProbeLink& link, DiscoveryStore& store) {
    PadxRecord request{};
    request.code = static_cast<std::uint32_t>(store.Found());
    link.Padx(request, PADX_CODE_PADI, settings_.service, "LineProbe Service");
    const auto concentrators = store.Concentrators();
    const bool answered = std::any_of(concentrators.begin(), concentrators.end(),
                                      [](const auto& c) { return c.serviceOffers > 0; });
    const std::string service = Quoted(settings_.service);
    if (!answered) {
      for (const auto& c : concentrators)
        Line({LogKind::Error, "T1110",
              "Breitband-PoP " + Quoted(c.Name()) + " anwortet nicht auf Service " + service + " (PADO)"});
      report_.SetError("T1110", "Internetzugang (zuständiger Breitband-PoP: " + concentrators.front().Name() +
                                    ") antwortet nicht korrekt.");
      return;
    }
    for (const auto& c : concentrators) {
      if (c.serviceOffers == 0) continue;
      const auto offered = c.Services();
      if (std::find(offered.begin(), offered.end(), settings_.service) != offered.end()) {
        Line({LogKind::Ok, "T1011", "Breitband-PoP " + Quoted(c.Name()) + " anwortet mit Service " + service + " (PADO)"});
        serviceCorrect_ = true;
      } else {
        Line({LogKind::Error, "T1010",
              "Breitband-PoP " + Quoted(c.Name()) + " anwortet mit falschem Service \"" + Joined(offered, "\",\"") +
                  "\" (PADO)"});
        if (!serviceCorrect_)
          report_.SetError("T1010",
                           "Internetzugang (zuständiger Breitband-PoP: " + c.Name() + ") antwortet mit falschem Service.");
      }
    }
  }

  // A PADS that refused: said as an error, and the step's code unless the service answered right.
  void Refusals(DiscoveryStore& store) {
    for (const auto& refusal : store.TakeRefusals()) {
      // This lets SessionTest report its per-concentrator lines even when no session was granted.
      refused_ = true;
      const std::string text = "Internetzugang (zuständiger Breitband-PoP: " + refusal.concentrator +
                               ") hat Verbindungswunsch abgelehnt mit (" + refusal.reason + ").";
      Line({LogKind::Error, "", text});
      if (!serviceCorrect_) report_.SetError("T1040", text);
    }
  }

  // Each pass sends one PADR per concentrator, built from that concentrator's offer, and collects
  // refusals after each request. Unless a session was granted or refused, nothing more is
  // reported. Otherwise every granted session is ended with a PADT and reported to the store, so
  // none stays open.
  void SessionTest(probe::session::ProbeLink& link, DiscoveryStore& store) {
    const int passes = settings_.multisession ? 3 : 1;
    for (int pass = 1; pass <= passes && !host_.abort; ++pass) {
      for (const auto& concentrator : store.Concentrators()) {
        PadxRecord request = concentrator.offer;
        request.code = 1;
        link.Padx(request, PADX_CODE_PADR, "", "LineProbe MS " + std::to_string(pass) + "/" + std::to_string(passes));
        Refusals(store);
      }
    }
    if (!store.AnySessionGranted() && !refused_) return;
    for (const auto& c : store.Concentrators()) {
      if (c.sessions.empty()) {
        Line({LogKind::Error, "T1040", "Breitband-PoP " + Quoted(c.Name()) + " Verbindungswunsch abgelehnt  (PADS)"});
        continue;
      }
      Line({LogKind::Ok, "T1041", "Breitband-PoP " + Quoted(c.Name()) + " Verbindungswunsch akzeptiert  (PADS)"});
      for (std::uint16_t id : c.sessions) {
        PadxRecord end = c.offer;
        end.sessionId = id;
        link.Padx(end, PADX_CODE_PADT, "", "");
        store.SessionEnded(end);
      }
    }
    if (!settings_.multisession) return;
    for (const auto& c : store.Concentrators())
      if (!c.sessions.empty())
        Line({LogKind::Ok, "T1" + std::to_string(c.sessions.size()) + "31",
              "Multisessiontest über Breitband-PoP " + Quoted(c.Name()) + " (PADS)"});
  }

  // PAP runs first and CHAP second, sharing the login_ state. loginStarted_ is set before either
  // run, so End offers no questions step even if the user then aborts.
  void Login(probe::session::ProbeLink& link, DiscoveryStore& store, AdapterEntry& adapter) {
    loginStarted_ = true;
    report_.Progress(0, 12);
    RunLogin(link, store, LoginMode::Pap, settings_.login, login_, report_, host_.abort);
    if (host_.abort) return Aborted(adapter);
    const auto chap = RunLogin(link, store, LoginMode::Chap, settings_.login, login_, report_, host_.abort);
    if (host_.abort) return Aborted(adapter);
    if (chap) ReportLcpFindings(*chap, login_, report_);
    // The update information is read only when both its download and the test page have succeeded.
    if (!login_.updateInfoDownloaded || !login_.testPageDone) return;
    if (const auto description = ReadUpdateInfo()) CheckUpdates(*description, link, store);
  }

  // The update information's test flags choose the next steps; a damaged file chooses nothing.
  std::optional<UpdateDescription> ReadUpdateInfo() {
    // The file is looked up in the download folder, under the name the probe gives to the update
    // address.
    const auto path = settings_.login.downloadDir / probe::session::StoredDocumentName(settings_.login.updateUrl);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto description = UpdateDescription::Parse(text.str());
    // testFlags_ changes only when the file parses; otherwise it keeps its earlier value, 0 at
    // first.
    if (description)
      testFlags_ = static_cast<unsigned>(description->Integer("Options", "TestFlags", 0));
    else
      Line({LogKind::Warning, "",
            "Die Datei \"" + path.string() +
                "\" mit den Updateinformationen wurde fehlerhaft übertragen, bitte wiederholen Sie diesen Testschritt."});
    return description;
  }

  // The update information's quiet checks: a newer access program only makes the user interfaces
  // look for it at their next start; a newer suite (on a PC without it: wizard) is offered, and an
  // accepted update comes over this link in a run of its own. The function server's addresses
  // count only for an installed suite.
  void CheckUpdates(const UpdateDescription& description, probe::session::ProbeLink& link, DiscoveryStore& store) {
    const InstalledBuilds builds = host_.registry ? ReadInstalledBuilds(*host_.registry) : InstalledBuilds{};
    // The addresses are kept only when a suite build is installed; a missing key leaves them
    // empty.
    if (builds.suite != 0) {
      lineConfigUrl_ = description.Value("Version", "AWT_Access").value_or("");
      reportUrl_ = description.Value("Version", "ZQT_TestReport").value_or("");
    }
    // Without a registry or an update callback, only the addresses above are taken.
    if (!host_.registry || !host_.update) return;
    const auto plus = CheckForUpdate(description, static_cast<int>(UpdateKind::AccessProgram), builds);
    if (plus && plus->offered) ClearNextUpdateMarks(*host_.registry);
    const int kind = static_cast<int>(builds.suite != 0 ? UpdateKind::Suite : UpdateKind::Wizard);
    const auto offer = CheckForUpdate(description, kind, builds);
    if (!offer || !offer->offered) return;
    // The fetcher lives only on this stack frame and uses the same link, store and login state
    // while FetchAndOpenUpdate runs.
    ProbeFetcher fetcher(link, store, settings_.login, login_, report_, host_.abort);
    const UpdateOnlyHost user = host_.update(fetcher);
    const std::string notes = RichTextPlain(UpdateNotes(description, offer->section, offer->installed).value_or(""));
    if (!user.accept(kind, "Möchten Sie das Update installieren?", notes)) return;
    report_.Progress(0, 100);
    const std::string& url = settings_.login.updateUrl;
    FetchAndOpenUpdate(description, offer->section, builds.suite, settings_.login.downloadDir,
                       url.substr(0, url.rfind('/') + 1), kMaxProgramName, user, true);
  }

  void Aborted(AdapterEntry& adapter) {
    adapter.aborted = true;
    Line({LogKind::Warning, "", "Der Zugangstest über " + Quoted(adapter.displayName) + " wurde abgebrochen!"});
  }

  // The result is built once from state gathered over all adapters. nextFail is -1 once a login
  // was started, so a failure then offers only the log.
  AccessProbeResult End() {
    AccessProbeResult result;
    result.updateInfoDownloaded = login_.updateInfoDownloaded && login_.testPageDone;
    result.testFlags = testFlags_;
    result.lineConfigUrl = lineConfigUrl_;
    result.reportUrl = reportUrl_;
    result.testPage = login_.testPage;
    result.concentrators = concentrators_;
    result.nextFail = loginStarted_ ? -1 : 8;
    const auto next = [&](const char* line) {
      if (line) Page(LogKind::Info, line);
      if (line) Page(LogKind::Info, "Klicken Sie hierzu auf \"Weiter\".");
    };
    // The step passes if an offer was seen in setup mode or a login passed. With whole update
    // information outside setup mode, the next step is 3 if the flag asks for the line
    // configuration, else 4. Otherwise it is 5 with the binding check, else 6.
    if (passed_ || login_.passed) {
      result.passed = true;
      report_.Progress(100, 100);
      Line({LogKind::Ok, "", "Orvel Verbindungstest erfolgreich!"});
      if (result.updateInfoDownloaded && !settings_.setupMode) {
        const bool lineConfig = (testFlags_ & test_flags::kLineConfig) != 0;
        result.nextOk = lineConfig ? 3 : 4;
        next(lineConfig ? "Im nächsten Schritt wird Ihre Zugangskonfiguration ermittelt."
                        : "Im nächsten Schritt wird der Zugang zu Ihrem Internet Provider überprüft.");
      } else {
        result.nextOk = settings_.bindingCheck ? 5 : 6;
        if (!settings_.setupMode && !settings_.routerAdviceBefore)
          next("In den nächsten Schritten wird die interne DSL-Konfiguration des PC überprüft.");
      }
      if (settings_.routerAdviceBefore) {
        result.routerRestorable = true;
        result.finishOnly = true;
      }
      return result;
    }
    // Even without a PPPoE pass, a dial-up adapter lets the wizard go on to step 6.
    if (adapters_.Count(adapter_flags::kDialUp) > 0) {
      result.passed = true;
      result.nextOk = 6;
      next("In den nächsten Schritten wird die interne DSL-Konfiguration des PC überprüft.");
      return result;
    }
    report_.Progress(0, 100);
    result.showLog = true;
    // Only usable adapters that were not aborted count as tested. If every one was aborted, no
    // failure line is written and only Finish is offered.
    const bool someTested = std::any_of(adapters_.rows.begin(), adapters_.rows.end(), [](const auto& a) {
      return a.Has(adapter_flags::kUsable) && !a.aborted;
    });
    if (someTested) Line({LogKind::Error, "", "Orvel Verbindungstest gescheitert!"});
    if (someTested && result.nextFail != -1) {
      for (const char* line : {"Die Ursache des Fehlers konnte noch nicht eindeutig ermittelt werden.",
                               "Mit der Beantwortung einiger Fragen zu Ihrem Anschluss",
                               "können Sie helfen, die Fehlerursache einzugrenzen.",
                               "Klicken Sie hierzu auf \"Weiter\"."})
        Page(LogKind::Info, line);
    } else {
      result.finishOnly = true;
    }
    return result;
  }

  AdapterTable& adapters_;
  const AccessProbeSettings& settings_;
  AccessProbeHost& host_;
  IStepReport& report_;
  // This one login state is shared by the PAP run, the CHAP run and any update download.
  LoginState login_;
  std::vector<std::string> concentrators_;
  bool passed_ = false;
  // This carries over from one adapter to the next, so a right service answer on an earlier
  // adapter keeps later T1010 and T1040 errors from being set.
  bool serviceCorrect_ = false;
  bool refused_ = false;
  bool loginStarted_ = false;
  unsigned testFlags_ = 0;
  std::string lineConfigUrl_;
  std::string reportUrl_;
};

}  // namespace

// host is taken by value, and AccessProbe keeps a reference to this copy; that is valid because
// the probe lives only for this one call.
AccessProbeResult RunAccessProbe(AdapterTable& adapters, const AccessProbeSettings& settings, AccessProbeHost host) {
  return AccessProbe(adapters, settings, host).Run();
}

}  // namespace ratimo::check
