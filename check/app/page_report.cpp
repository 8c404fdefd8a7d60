/*
 * Carries a step's report out on the window's thread: findings go into the run's log and, unless
 * file-only, into the page's list, and progress moves the page's bar if it has one.
 */
#include "check/app/page_report.h"

namespace ratimo::check {

void PageReport::Report(const Finding& finding, LogTarget target, bool replace) {
  state_.log.Log(finding, target);
  if (finding.kind != LogKind::FileOnly) PageLine(finding.kind, finding.text, replace);
}

void PageReport::PageLine(LogKind kind, const std::string& text, bool replace) {
  if (replace)
    list_.ReplaceLast(kind, QString::fromStdString(text));
  else
    list_.Add(kind, QString::fromStdString(text));
}

void PageReport::Progress(int value, int maximum) {
  if (!progress_) return;
  progress_->setRange(0, maximum);
  progress_->setValue(value);
}

}  // namespace ratimo::check
