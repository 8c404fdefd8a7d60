/*
 * Runs the configuration query. RunLineConfig tries each adapter that passed, in order, until one
 * download finishes. For each, RunServerStep logs in with the fixed variant, and once the link is
 * up the callback fetches the configuration document into the download folder. ConfigRun turns the
 * HTTP statuses, which arrive on probe threads, into report lines under its mutex and remembers
 * whether the download finished. Afterwards the file is parsed, the rates are shown and handed to
 * the store, and the file is deleted. The step passes only with a complete configuration that the
 * store accepted.
 */
#include "check/core/line_config_step.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "check/core/login_session.h"
#include "check/core/server_login_lines.h"
#include "check/core/wizard_settings.h"

namespace ratimo::check {
namespace {

const LoginVariant kVariant{"LineProbe UserAcc", TestAccountB(), false};

// The query's HTTP statuses as the page's lines (and the log's); the login's lines are the
// function server steps' own. They arrive on the probe's threads.
class ConfigRun {
 public:
  explicit ConfigRun(IStepReport& report) : report_(report) {}

  void TakeStatus(int status) {
    std::lock_guard lock(mutex_);
    // The low 16 bits carry the status kind; the upper bits are not used here.
    const int kind = status & 0xFFFF;
    // The connect line is written once, even when the connected status repeats.
    if (kind == HTTP_STATUS_CONNECTED && !connected_) {
      connected_ = true;
      Line({LogKind::Ok, "", "Verbindung zum Orvel Funktionsserver wurde erfolgreich aufgebaut."});
    } else if (kind == HTTP_STATUS_FINISHED) {
      Line({LogKind::Ok, "", "Download der Anschlusskonfigurations-Daten erfolgreich."});
      downloaded_ = true;
    } else if (kind != HTTP_STATUS_CONNECTED && kind != HTTP_STATUS_PROGRESS) {
      Failed();
    }
  }

  // A transfer that ended without a status of its own (no name, no stack, no end in time).
  void Failed() {
    // connected_ decides which stage failed. Callers must hold the mutex: TakeStatus does, and
    // outside callers go through Locked.
    if (connected_)
      Line({LogKind::Error, "", "Download der Anschlusskonfigurations-Daten fehlgeschlagen."});
    else
      Line({LogKind::Error, "", "Verbindung zum Orvel Funktionsserver fehlgeschlagen."});
  }
  void Locked(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    work();
  }
  bool Downloaded() {
    std::lock_guard lock(mutex_);
    return downloaded_;
  }

 private:
  void Line(const Finding& finding) { report_.Report(finding, LogTarget::Step4Lists); }

  IStepReport& report_;
  std::mutex mutex_;
  bool connected_ = false;
  bool downloaded_ = false;
};

// Over one adapter: the login with account B and the one download.
bool QueryOver(const AdapterEntry& adapter, const LineConfigSettings& settings, IStepReport& report,
               const std::atomic<bool>& abort) {
  ConfigRun run(report);
  RunServerStep(adapter, kVariant, report, abort, [&](const probe::session::PppSummary& up) {
    std::error_code ignored;
    // A stale copy from an earlier run is removed first, so that only this download's file is read
    // later; a failed removal is ignored.
    std::filesystem::remove(settings.downloadDir / probe::session::StoredDocumentName(settings.url), ignored);
    http_set_user_agent(settings.userAgent.c_str());
    report.PageLine(LogKind::Info, "Verbindungsaufbau mit Orvel Funktionsserver...");
    InDownloadFolder folder(settings.downloadDir);
    // If the folder cannot be entered, nothing is fetched and Downloaded() stays false.
    if (!folder.Entered()) return;
    const FetchOutcome outcome = FetchDocument(up, settings.url, nullptr, [&](int s) { run.TakeStatus(s); });
    // Covers failures that no status reported, such as a name that never resolved.
    if (!outcome.resolved || outcome.Failed()) run.Locked([&] { run.Failed(); });
  });
  return run.Downloaded();
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

LineConfigResult RunLineConfig(const AdapterTable& adapters, const LineConfigSettings& settings,
                               const LineConfigStore& store, IStepReport& report, const std::atomic<bool>& abort) {
  LineConfigResult result;
  report.Report({LogKind::Header, "", "Abfrage der Anschlusskonfiguration..."}, LogTarget::Step4Lists);
  bool downloaded = false;
  for (const auto& adapter : adapters.rows) {
    if (!adapter.passed || abort) continue;
    // The assignment inside the condition stops the loop at the first adapter whose download
    // finished. An abort skips all remaining adapters.
    if ((downloaded = QueryOver(adapter, settings, report, abort))) break;
  }
  // The bar is filled whatever the outcome.
  report.Progress(100, 100);
  const auto path = settings.downloadDir / probe::session::StoredDocumentName(settings.url);
  if (downloaded) {
    result.config = ParseLineConfig(ReadText(path));
    // Rates are shown and stored only when the parsed configuration is complete; otherwise passed
    // stays false.
    if (result.config.Complete()) {
      report.PageLine(LogKind::Info, "Downstream = " + std::to_string(result.config.downstream));
      report.PageLine(LogKind::Info, "Upstream = " + std::to_string(result.config.upstream));
      report.PageLine(LogKind::Info, result.config.fastPath
                                         ? "Das Leistungsmerkmal \"FastPath\" ist aktiviert."
                                         : "Das Leistungsmerkmal \"FastPath\" ist nicht aktiviert.");
      // Rates the service cannot read are of no use to it: an unwritable store fails the step.
      const std::string notStored = store(result.config);
      result.passed = notStored.empty();
      if (!result.passed)
        report.Report({LogKind::Error, "", "Die Anschlusskonfiguration lässt sich nicht speichern: " + notStored},
                      LogTarget::Step4Lists);
    }
    std::error_code ignored;
    // The downloaded file is deleted whether or not its content was usable.
    std::filesystem::remove(path, ignored);
  }
  report.PageLine(result.passed ? LogKind::Ok : LogKind::Error,
                  result.passed ? "Abfrage der Anschlusskonfiguration erfolgreich!"
                                : "Abfrage der Anschlusskonfiguration fehlgeschlagen!");
  report.PageLine(LogKind::Info, "Im nächsten Schritt wird der Zugang zu Ihrem Internet Provider überprüft.");
  report.PageLine(LogKind::Info, "Klicken Sie hierzu auf \"Weiter\".");
  return result;
}

}  // namespace ratimo::check
