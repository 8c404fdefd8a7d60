// Page 2, step 2: the access test over the probe on every usable adapter, started as soon as
// the page shows. Its button starts, aborts and repeats the test; while the test runs the
// wizard offers no way off the page but quitting.
#pragma once
#include <QListWidget>

#include "check/app/probe_step_page.h"
#include "check/core/access_probe_step.h"
#include "check/core/step_question.h"

namespace ratimo::check {

class AccessPage final : public ProbeStepPage {
 public:
  explicit AccessPage(ISheet& sheet);
  void Enter() override;

 private:
  void StartTest() override;
  void Abort() override;
  void Finished(const AdapterTable& adapters, const AccessProbeResult& result);
  // What an update the test finds asks of the user, from the test's thread: the hint is shown on
  // the window's thread and the test waits for its answer (or its own stop); notes and the
  // update's program are handed over.
  UpdateOnlyHost UpdateUser(IUpdateFetcher& fetcher, std::shared_ptr<StepQuestion> question);

  QListWidget* adapters_;
  NoModems modems_;
  std::unique_ptr<Registry> registry_;  // the test's own handle: it reads and writes on its thread
  std::shared_ptr<StepQuestion> question_;  // the running test's question to the user
};

}  // namespace ratimo::check
