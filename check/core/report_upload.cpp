/*
 * Sends the test report over each adapter that passed, one adapter at a time. RunServerStep logs
 * in with test account B, and once the link has its addresses the document is posted. Meanwhile
 * UploadRun turns the HTTP status callbacks into page lines and records whether a finished status
 * came. RunUpload counts the adapters whose upload finished.
 */
#include "check/core/report_upload.h"

#include <mutex>

#include "check/core/login_session.h"
#include "check/core/server_login_lines.h"
#include "check/core/wizard_settings.h"

namespace ratimo::check {
namespace {

// The upload's HTTP statuses as the dialog's lines; they arrive on the stack's thread.
class UploadRun {
 public:
  explicit UploadRun(IStepReport& report) : report_(report) {}

  void TakeStatus(int status) {
    std::lock_guard lock(mutex_);
    // Only the low 16 bits of a status name its kind; the upper bits are masked off before
    // comparing.
    const int kind = status & 0xFFFF;
    // connected_ keeps the two connected lines from appearing more than once. It also chooses
    // which failure text FailedLocked shows.
    if (kind == HTTP_STATUS_CONNECTED && !connected_) {
      connected_ = true;
      report_.PageLine(LogKind::Ok, "Verbindung mit Orvel Funktionsserver wurde erfolgreich aufgebaut.");
      report_.PageLine(LogKind::Info, "Upload des Testprotokolls ...");
    } else if (kind == HTTP_STATUS_FINISHED) {
      report_.PageLine(LogKind::Ok, "Upload des Testprotokolls erfolgreich.");
      uploaded_ = true;
    } else if (kind != HTTP_STATUS_CONNECTED && kind != HTTP_STATUS_PROGRESS) {
      FailedLocked();
    }
  }
  void Failed() {
    std::lock_guard lock(mutex_);
    FailedLocked();
  }
  bool Uploaded() {
    std::lock_guard lock(mutex_);
    return uploaded_;
  }

 private:
  void FailedLocked() {
    report_.PageLine(LogKind::Error, connected_ ? "Upload des Testprotokolls fehlgeschlagen."
                                                : "Verbindung mit Orvel Funktionsserver  fehlgeschlagen.");
  }

  IStepReport& report_;
  std::mutex mutex_;
  bool connected_ = false;
  bool uploaded_ = false;
};

bool UploadOver(const AdapterEntry& adapter, const UploadSettings& settings, IStepReport& report,
                const std::atomic<bool>& abort) {
  UploadRun run(report);
  RunServerStep(adapter, {"LineProbe Upload", TestAccountB(), false}, report, abort,
                [&](const probe::session::PppSummary& up) {
                  http_set_user_agent(settings.userAgent.c_str());
                  report.PageLine(LogKind::Info, "Verbindungsaufbau mit Orvel Funktionsserver...");
                  const FetchOutcome outcome = PostDocument(up, settings.url, settings.code, settings.report, nullptr,
                                                            [&](int s) { run.TakeStatus(s); });
                  // An outcome that never resolved or failed adds a failure line. Its text depends
                  // on whether a connected status had arrived before.
                  if (!outcome.resolved || outcome.Failed()) run.Failed();
                });
  // False when the login never brought the link up (so no transfer ran) or when no finished status
  // arrived.
  return run.Uploaded();
}

}  // namespace

int RunUpload(const AdapterTable& adapters, const UploadSettings& settings, IStepReport& report,
              const std::atomic<bool>& abort) {
  int uploads = 0;
  for (const auto& adapter : adapters.rows)
    if (adapter.passed && !abort && UploadOver(adapter, settings, report, abort)) ++uploads;
  return uploads;
}

}  // namespace ratimo::check
