// A result list as every window of the wizard shows it: one column "Testwert", one line per
// finding with the icon of its kind.
#pragma once
#include <QTreeWidget>

#include "check/core/log_line.h"

namespace ratimo::check {

class ResultList final : public QTreeWidget {
 public:
  explicit ResultList(QWidget* parent = nullptr);
  // Multi-line texts become one line per piece, the later ones as continuation lines.
  void Add(LogKind kind, const QString& text);
  // Takes the place of the last line (a progress line that gets its result).
  void ReplaceLast(LogKind kind, const QString& text);
  // Keeps the newest line in view.
  void ShowLast();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The column is as wide as its longest line, and at least as wide as the list.
  void FitColumn();
};

}  // namespace ratimo::check
