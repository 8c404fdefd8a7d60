/*
 * A frameless tool window that paints the receive gauge, the receive and transmit digits with
 * their labels and units, and optionally the rate history, all from the last DisplayValues given
 * to Show. Show stores the values, passes the test state to the buttons, puts the tooltip text in
 * the window title and schedules a repaint. SetGraph changes the height through Resize, which
 * lifts the window when it would reach past the screen's available bottom. A left press records
 * the cursor's offset so that moving with the button held drags the window. The referenced history
 * must outlive the window.
 */
#include "ui/compact_window.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include "ui/core/rate_text.h"
#include "ui/painting.h"

namespace ratimo::ui {
namespace {

// The graph strip adds kGraphHeight pixels below the kHeight-high base layout.
constexpr int kWidth = 232, kHeight = 88, kGraphHeight = 70;
const QRect kRxLabel(10, 30, 70, 30), kRxDigits(82, 28, 76, 32), kRxUnit(162, 30, 40, 30);
const QRect kTxLabel(10, 62, 70, 20), kTxDigits(114, 62, 44, 20), kTxUnit(162, 62, 40, 20);

}  // namespace

CompactWindow::CompactWindow(const RateHistory& history, DisplayActions actions)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), history_(history), actions_(std::move(actions)),
      buttons_(this, actions_, Glyph::ToBar, QStringLiteral("Symbolleiste einschalten")) {
  setWindowTitle(QStringLiteral("Orvel Ratimo"));
  // paintEvent covers the whole widget with DrawPanel first, so Qt need not erase the background
  // before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Both buttons sit in the right column at x = 232 - 34 = 198, at y 30 and 58.
  buttons_.Place({kWidth - 34, 30}, {kWidth - 34, 58});
  Resize();
}

void CompactWindow::Resize() {
  // Example: y 1000 and height 158 on a screen whose available bottom is 1079 gives 1158 > 1079,
  // so the window moves to y = max(top, 1079 - 158) = 921.
  setFixedSize(kWidth, kHeight + (graph_ ? kGraphHeight : 0));
  // Growing by the graph must not push the window off the screen.
  const QRect screen = this->screen()->availableGeometry();
  if (y() + height() > screen.bottom()) move(x(), std::max(screen.top(), screen.bottom() - height()));
}

void CompactWindow::Show(const DisplayValues& values) {
  values_ = values;
  buttons_.SetTestEnabled(values.testEnabled);
  setWindowTitle(QString::fromStdString(TooltipText(values.rxBytes, values.txBytes)));
  update();
}

void CompactWindow::SetOnTop(bool onTop) {
  const bool visible = isVisible();
  // Changing window flags hides a visible widget in Qt, so it is shown again only if it was
  // visible before.
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();
}

void CompactWindow::SetGraph(bool shown) {
  graph_ = shown;
  Resize();
  update();
}

void CompactWindow::ShowTestResult(bool passed) { buttons_.ShowTestResult(passed); }

void CompactWindow::ResetTestResult() { buttons_.ResetTestResult(); }

QRect CompactWindow::GaugeRect() const { return {10, 10, kWidth - 20, 12}; }

void CompactWindow::paintEvent(QPaintEvent*) {
  qCDebug(paintLog) << "compact";
  QPainter p(this);
  DrawPanel(p, rect());
  DrawGauge(p, GaugeRect(), values_.rxGauge, values_.maxRx, Palette::Receive(), false);
  p.setFont(DisplayFont(13));
  p.setPen(Palette::Text());
  p.drawText(kRxLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Download"));
  p.setFont(DisplayFont(11));
  p.setPen(Palette::Muted());
  p.drawText(kTxLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Upload"));
  p.drawText(kRxUnit, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("kbit/s"));
  p.drawText(kTxUnit, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("kbit/s"));
  DrawDigits(p, kRxDigits, values_.rxDigits, Palette::Receive());
  DrawDigits(p, kTxDigits, values_.txDigits, Palette::Transmit());
  // The graph starts at y 86, just under the digits, and is 212 by 62 pixels.
  if (graph_) DrawHistory(p, QRect(10, kHeight - 2, kWidth - 20, kGraphHeight - 8), history_);
}

void CompactWindow::mousePressEvent(QMouseEvent* event) {
  // The offset from the frame's top left lets mouseMoveEvent keep the grabbed point under the
  // cursor.
  if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CompactWindow::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
}

void CompactWindow::contextMenuEvent(QContextMenuEvent* event) { actions_.menu(event->globalPos()); }

// Tooltip events are consumed here: over the gauge the scale tooltip is shown, anywhere else any
// tooltip is hidden.
bool CompactWindow::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (GaugeRect().contains(help->pos()))
      QToolTip::showText(help->globalPos(), GaugeTooltip(GaugeRect(), help->pos(), values_.maxRx, false), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace ratimo::ui
