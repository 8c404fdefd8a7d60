/*
 * Runs the check steps without a display and prints the outcome. RunBatch reads the optional
 * catalogue answers and the wizard settings, opens the log, and runs step 1. Only if step 1 passed
 * does it run the access probe and then the line config, provider login and system steps, each
 * gated on the run still passing. A failed probe whose failure page is the catalogue evaluates the
 * supplied answers instead. BatchReport gathers findings and the error state under one mutex. At
 * the end RunBatch derives advice, optionally uploads the log, and prints plain lines or one JSON
 * object.
 */
#include "check/core/batch_run.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <mutex>
#include <vector>

#include "check/core/access_probe_step.h"
#include "check/core/adapter_check.h"
#include "check/core/catalogue_answers.h"
#include "check/core/end_evaluation.h"
#include "check/core/line_config_step.h"
#include "check/core/report_upload.h"
#include "check/core/navigation.h"
#include "check/core/provider_login_step.h"
#include "check/core/error_state.h"
#include "check/core/system_steps.h"
#include "check/core/test_log.h"
#include "check/core/wizard_settings.h"
#include "common/json_writer.h"
#include "common/update_description.h"
#include "common/registry_keys.h"
#include "platform/netlink/link_dump.h"
#include "probe/session/ip_transfer.h"

namespace ratimo::check {
namespace {

// These words become each line's "kind" field in the JSON output; any kind not listed maps to
// "other".
const char* KindWord(LogKind kind) {
  switch (kind) {
    case LogKind::Ok: return "ok";
    case LogKind::Warning: return "warning";
    case LogKind::Error: return "error";
    case LogKind::Info: return "info";
    case LogKind::Header: return "header";
    case LogKind::Continuation: return "continuation";
    default: return "other";
  }
}

// Writes every finding to the log as it comes (from whichever thread the step runs it on),
// prints the log's lines unless JSON is asked for, and keeps the findings for the JSON object.
class BatchReport final : public IStepReport {
 public:
  // The echo is installed only without JSON, so JSON output on `out` stays a single object. Each
  // echoed text is flushed at once, so lines appear while a step is still running.
  BatchReport(TestLog& log, std::FILE* out, bool json) : log_(log) {
    if (!json)
      log_.SetFileEcho([out](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
      });
  }

  // The mutex orders log writes, the findings list and the error state for steps that report from
  // other threads. The third argument is ignored.
  void Report(const Finding& finding, LogTarget target, bool) override {
    std::lock_guard lock(mutex_);
    log_.Log(finding, target);
    findings_.push_back(finding);
  }
  // Batch has no page and no progress bar, so page lines and progress calls are dropped.
  void PageLine(LogKind, const std::string&, bool) override {}
  void SetError(const std::string& code, const std::string& text) override {
    std::lock_guard lock(mutex_);
    error_.Set(code, text);
  }
  void ReplaceError(const std::string& code, const std::string& text) override {
    std::lock_guard lock(mutex_);
    error_.Replace(code, text);
  }
  void ClearError() override {
    std::lock_guard lock(mutex_);
    error_.Clear();
  }
  void Progress(int, int) override {}
  bool AbortRequested() const override { return false; }

  // The catalogue's answers decide among themselves and against the steps' code.
  void EvaluateCatalogue(const Catalogue& catalogue) {
    std::lock_guard lock(mutex_);
    // Takes the same mutex as Report, so catalogue log lines cannot interleave with a step's
    // lines.
    catalogue.Evaluate(log_, error_);
  }

  // These readers take no lock; RunBatch calls them only after every step has returned.
  const ErrorState& Error() const { return error_; }
  const std::vector<Finding>& Findings() const { return findings_; }

 private:
  TestLog& log_;
  std::mutex mutex_;
  ErrorState error_;
  std::vector<Finding> findings_;
};

// The order of preference: the adapter named in the options, then the first row that passed the
// access probe, then the first usable row. An empty result is printed as JSON null.
std::string FirstAdapter(const AdapterTable& table, const std::string& asked) {
  if (!asked.empty()) return asked;
  for (const auto& row : table.rows)
    if (row.passed) return row.serviceName;
  for (const auto& row : table.rows)
    if (row.Has(adapter_flags::kUsable)) return row.serviceName;
  return {};
}

// `uploads`: over how many adapters the report went, -1 when none was asked for.
void PrintJson(std::FILE* out, bool passed, const BatchReport& report, const std::string& advice,
               const std::string& adapter, const std::vector<std::string>& concentrators, int uploads) {
  // Each finding is serialized to its own object text, and these are added to the array.
  JsonArray lines, names;
  for (const auto& f : report.Findings())
    lines.Add(JsonObject().String("kind", KindWord(f.kind)).String("code", f.code).String("text", f.text).Text());
  for (const auto& name : concentrators) names.AddString(name);
  JsonObject result;
  result.Bool("passed", passed).String("code", report.Error().Code()).String("advice", advice);
  if (adapter.empty())
    result.Null("adapter");
  else
    result.String("adapter", adapter);
  result.Raw("concentrators", names.Text());
  // The "uploads" field appears only when an upload was requested; otherwise uploads stays -1.
  if (uploads >= 0) result.Number("uploads", uploads);
  result.Raw("lines", lines.Text());
  std::fprintf(out, "%s\n", result.Text().c_str());
}

// Step 4's login as the batch options choose it: the provider by name or the preselected one,
// the user's own data or the provider's test account. None when the data are refused (the
// reason on `error`); an empty login when the update information lists no provider.
struct ProviderChoice {
  std::optional<ProviderLogin> login;
  std::string error;
};
// Reads the stored update document whole. If it does not parse, or lists no provider for the mask,
// the result has neither login nor error, and RunBatch then skips step 4 without failing.
ProviderChoice ChooseProvider(const BatchOptions& options, const std::filesystem::path& updateInfo) {
  std::ifstream in(updateInfo, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const auto description = UpdateDescription::Parse(text.str());
  if (!description) return {};
  const auto providers = ReadProviders(*description, options.start.ispMask);
  if (providers.empty()) return {};
  std::size_t chosen = PreselectedProvider(providers, options.start.driverProfile);
  if (!options.provider.empty()) {
    // providers.size() marks "not found". The loop does not stop at a match, so with duplicate
    // names the last match wins.
    chosen = providers.size();
    for (std::size_t i = 0; i < providers.size(); ++i)
      if (providers[i].name == options.provider) chosen = i;
    if (chosen == providers.size()) return {std::nullopt, "Der Internet Provider \"" + options.provider + "\" steht nicht in der Liste."};
  }
  // The test account is the default; ownData becomes true only in the branch below.
  ProviderLogin login{providers[chosen], providers[chosen].testAccount, false};
  const ProviderChoices choices = ChoicesFor(login.provider);
  // Own data are used when a user or password is given, or when the provider offers no test
  // account. In the latter case empty user data still go to CheckUserData, which decides whether
  // they are acceptable.
  if (!options.user.empty() || !options.password.empty() || !choices.testAccount) {
    if (!choices.ownData)
      return {std::nullopt, "Für \"" + login.provider.name + "\" sind eigene Zugangsdaten nicht zugelassen."};
    const UserDataCheck check = CheckUserData(login.provider, options.user, options.password);
    if (!check.account) return {std::nullopt, check.message};
    login.account = *check.account;
    login.ownData = true;
  }
  return {login, {}};
}

}  // namespace

int RunBatch(const BatchOptions& options, Registry& registry, std::FILE* out, const LineConfigStore& storeRates,
             const std::function<UpdateOnlyHost(IUpdateFetcher&)>& update) {
  CatalogueAnswers answers;
  // A bad answers file stops the run with exit code 2 before any step or log is touched.
  if (!options.answersFile.empty()) {
    answers = ReadCatalogueAnswers(options.answersFile);
    if (!answers.error.empty()) {
      std::fprintf(stderr, "orvelcheck: %s\n", answers.error.c_str());
      return 2;
    }
  }
  const WizardSettings settings = ReadWizardSettings(registry);
  TestLog log;
  // A log file that cannot be created only warns; the run goes on.
  if (!log.Open(settings.logFile))
    std::fprintf(stderr, "orvelcheck: Die Protokolldatei \"%s\" lässt sich nicht anlegen; der Test läuft ohne sie.\n",
                 settings.logFile.c_str());
  BatchReport report(log, out, options.json);

  AdapterCheckInput input;
  netlink::RtnlLinkDump dump;
  // A failed dump only warns; step 1 still runs on whatever the dump left in input.links.
  if (dump.Dump(input.links) != 0)
    std::fprintf(stderr, "orvelcheck: Die Netzwerkadapter lassen sich nicht auflisten.\n");
  input.osDescription = OsDescription();
  input.deviceNodes = ReadDeviceProblems(ThisMachinesSysfs());
  input.now = std::time(nullptr);
  const netlink::LinkDescriber describer;
  AdapterCheckResult step1 = RunAdapterCheck(input, describer, options.start, report);

  bool passed = step1.passed;
  std::vector<std::string> concentrators;
  AccessProbeResult step2;
  // Every step receives this flag as its abort flag; it stays false for the whole run.
  const std::atomic<bool> never{false};  // nobody aborts a batch run
  if (passed) {
    AccessProbeSettings access;
    access.login = AccessTestLogin(settings);
    access.setupMode = options.start.setupMode;
    access.bindingCheck = options.start.bindingCheck;
    access.onlyAdapter = options.adapter;
    NoModems modems;
    step2 = RunAccessProbe(step1.table, access, {report, modems, never, nullptr, &registry, update});
    passed = step2.passed;
    concentrators = step2.concentrators;
    // Step 3 runs only when the probe chose the line config page as its next page on success. Its
    // URL falls back to the settings' default when the probe supplied none. The result of
    // RunLineConfig does not change `passed`.
    if (passed && step2.nextOk == static_cast<int>(Page::LineConfig)) {
      const LineConfigSettings query{step2.lineConfigUrl.empty() ? settings.DefaultLineConfigUrl() : step2.lineConfigUrl,
                                     settings.UserAgent(), access.login.downloadDir};
      RunLineConfig(step1.table, query, storeRates, report, never);
    }
    // Step 4 needs the update document the probe downloaded, which is looked up in the download
    // directory under its stored name.
    if (passed && step2.updateInfoDownloaded && !options.start.setupMode) {
      const ProviderChoice choice = ChooseProvider(
          options, access.login.downloadDir / probe::session::StoredDocumentName(access.login.updateUrl));
      // A refused provider or refused user data ends the run with exit code 2, even after earlier
      // steps ran; nothing is printed on `out`.
      if (!choice.error.empty()) {
        std::fprintf(stderr, "orvelcheck: %s\n", choice.error.c_str());
        return 2;
      }
      // Without a login (the list was empty or unreadable), `passed` stays as it was.
      if (choice.login) passed = RunProviderLogin(step1.table, *choice.login, report, never).passed;
    }
    // Then this PC's own dial-up path, as the page chain goes on.
    if (passed && !options.start.setupMode) passed = RunSystemSteps(step1.table, options.start, report, never);
    // A failed access test leads to the questions, unless its test login ran: that decided.
    if (!step2.passed && step2.nextFail == static_cast<int>(Page::Catalogue)) {
      // A fresh catalogue gets the file's answers, and date answers are judged against the current
      // time. This branch is reached only when step 1 passed.
      Catalogue catalogue;
      ApplyCatalogueAnswers(answers.lines, catalogue, std::time(nullptr));
      report.EvaluateCatalogue(catalogue);
    }
  }

  std::string advice;
  // Advice is looked up only for a failed run; EvaluateEnd may find none, which leaves the advice
  // empty.
  if (!passed)
    if (const auto found = EvaluateEnd(log, report.Error(), options.start.driverProfile)) advice = found->text;
  // The update information asks for the report: sent over every adapter that passed (asking
  // first, where it says so, is answered yes).
  int uploads = -1;
  // The probe's test flags alone decide the upload, so a run that failed after the probe uploads
  // too.
  if (step2.testFlags & test_flags::kUpload) {
    const auto bytes = log.Report();
    uploads = 0;
    // An unreadable report leaves uploads at 0, so the text says the transfer failed.
    if (!bytes)
      std::fprintf(stderr, "orvelcheck: %s\n", kUnreadableReport);
    else
      uploads = RunUpload(step1.table,
                          {step2.reportUrl.empty() ? settings.DefaultReportUrl() : step2.reportUrl,
                           settings.UserAgent(), report.Error().Code(), *bytes},
                          report, never);
    if (!options.json)
      std::fprintf(out, uploads > 0 ? "Testprotokoll an den Orvel Funktionsserver übertragen.\n"
                                    : "Das Testprotokoll konnte nicht übertragen werden.\n");
  }
  // The adapter is reported in both output modes. The exit code is 0 when passed and 1 when not;
  // code 2 is returned only earlier.
  const std::string adapter = FirstAdapter(step1.table, options.adapter);
  if (options.json)
    PrintJson(out, passed, report, advice, adapter, concentrators, uploads);
  else if (passed)
    std::fprintf(out, "Ergebnis: Test bestanden\n");
  else
    std::fprintf(out, "Fehlerwert: %s\n", report.Error().Empty() ? "keiner" : report.Error().Code().c_str());
  return passed ? 0 : 1;
}

}  // namespace ratimo::check
