#include "check/app/page_report.h"

namespace ratimo::check {

void PageReport::Report(const Finding& finding, LogTarget target, bool replace) {
  state_.log.Log(finding, target);
  if (finding.kind == LogKind::FileOnly) return;
  const QString text = QString::fromStdString(finding.text);
  if (replace)
    list_.ReplaceLast(finding.kind, text);
  else
    list_.Add(finding.kind, text);
}

void PageReport::PageLine(LogKind kind, const std::string& text) { list_.Add(kind, QString::fromStdString(text)); }

void PageReport::Progress(int value, int maximum) {
  if (!progress_) return;
  progress_->setRange(0, maximum);
  progress_->setValue(value);
}

}  // namespace ratimo::check
