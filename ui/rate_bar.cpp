#include "ui/rate_bar.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QToolTip>

#include "ui/core/rate_text.h"
#include "ui/error_box.h"
#include "ui/painting.h"

namespace ratimo::ui {
namespace {

QRect ToQt(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

xcb_connection_t* NativeConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

RateBar::RateBar(ProfileStore& store, IEventLoop& loop, const IClock& clock, DisplayActions actions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      store_(store),
      actions_(std::move(actions)),
      state_(store.LoadBarState(kRateBarAllowed, NaturalBarSize())),
      appBar_(NativeConnection()),
      docking_(appBar_),
      motion_(
          loop, clock,
          [this] {
            const QPoint at = QCursor::pos();
            return BarMotion::Pointer{at.x(), at.y(), isActiveWindow()};
          },
          [this](const Rect& r) { setGeometry(ToQt(r)); },
          {QGuiApplication::styleHints()->startDragDistance(), QGuiApplication::styleHints()->startDragDistance()}),
      shownEdge_(state_.edge),
      buttons_(this, actions_, Glyph::ToCompact, QStringLiteral("Kompaktmodus einschalten")) {
  setWindowTitle(QStringLiteral("Orvel Ratimo"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  winId();  // the native window exists before the strut and the claim are set on it
  ApplyState();
}

RateBar::~RateBar() { store_.SaveBarState(state_); }

Rect RateBar::Screen() const {
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void RateBar::ApplyState() {
  // Qt writes its own window type whenever the flags change; the dock type goes on afterwards.
  if (windowFlags().testFlag(Qt::WindowStaysOnBottomHint) == state_.alwaysOnTop)
    setWindowFlag(Qt::WindowStaysOnBottomHint, !state_.alwaysOnTop);
  appBar_.SetDockType(Window());
  const DockedPlace place = docking_.Apply(Window(), state_, Screen());
  // The bar docks meanwhile, reserving its strip.
  if (place.autoHideRefused)
    ShowErrorBox(QStringLiteral("An diesem Rand befindet sich bereits eine ausgeblendete Symbolleiste\n"
                                "Pro Rand ist nur eine solche automatisch ausgeblendete Symbolleiste zulässig."));
  shownEdge_ = state_.edge;
  motion_.Dock(place.shown, place.hidden, state_.autoHide);
  show();
}

void RateBar::PlaceAt(std::int32_t edge) {
  shownEdge_ = edge;
  setGeometry(ToQt(docking_.Preview(Window(), state_, edge, Screen())));
}

void RateBar::ToggleOnTop() {
  state_.alwaysOnTop = !state_.alwaysOnTop;
  ApplyState();
}

void RateBar::ToggleAutoHide() {
  state_.autoHide = !state_.autoHide;
  ApplyState();
}

void RateBar::Show(const DisplayValues& values) {
  const bool maximaChanged = values.maxRx != values_.maxRx || values.maxTx != values_.maxTx;
  values_ = values;
  buttons_.SetTestEnabled(values.testEnabled);
  setWindowTitle(QString::fromStdString(TooltipText(values.rxBytes, values.txBytes)));
  if (maximaChanged) resizeEvent(nullptr);
  update();
}

void RateBar::ShowTestResult(bool passed) { buttons_.ShowTestResult(passed); }

void RateBar::resizeEvent(QResizeEvent*) {
  layout_ = LayoutBar(shownEdge_, {width(), height()}, values_.maxRx, values_.maxTx);
  buttons_.Place(ToQt(layout_[kTestButton]).topLeft(), ToQt(layout_[kModeButton]).topLeft());
}

void RateBar::paintEvent(QPaintEvent*) {
  qCDebug(paintLog) << "bar";
  QPainter p(this);
  DrawPanel(p, rect());
  const bool vertical = Vertical(shownEdge_);
  GlyphIcon(Glyph::Logo, 16).paint(&p, ToQt(layout_[kLogo]));
  const auto text = [&](BarControl control, const QString& s, const QColor& colour, int pixels, bool bold) {
    p.setFont(DisplayFont(pixels, bold));
    p.setPen(colour);
    p.drawText(ToQt(layout_[control]), Qt::AlignCenter, s);
  };
  text(kRxValue, QString::fromStdString(values_.rxBarText), Palette::Receive(), 11, true);
  text(kTxValue, QString::fromStdString(values_.txBarText), Palette::Transmit(), 11, true);
  for (BarControl unit : {kRxUnit, kTxUnit}) text(unit, QStringLiteral("kbit/s"), Palette::Muted(), 9, false);
  text(kRxLabel, QStringLiteral("Down"), Palette::Text(), 10, false);
  text(kTxLabel, QStringLiteral("Up"), Palette::Text(), 10, false);
  DrawGauge(p, ToQt(layout_[kRxGauge]), values_.rxGauge, values_.maxRx, Palette::Receive(), vertical);
  DrawGauge(p, ToQt(layout_[kTxGauge]), values_.txGauge, values_.maxTx, Palette::Transmit(), vertical);
}

void RateBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = true;
}

void RateBar::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const Rect screen = Screen();
  const QPoint at = event->globalPosition().toPoint();
  const std::int32_t edge = ProposeEdge(at.x(), at.y(), {screen.width(), screen.height()}, kRateBarAllowed,
                                        event->modifiers() & Qt::ControlModifier, {16, 16});
  if (edge != shownEdge_) PlaceAt(edge);
}

void RateBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (shownEdge_ == state_.edge) return;
  state_.edge = shownEdge_;
  ApplyState();
}

void RateBar::contextMenuEvent(QContextMenuEvent* event) { actions_.menu(event->globalPos()); }

void RateBar::enterEvent(QEnterEvent*) { motion_.PointerEntered(); }

void RateBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) motion_.Deactivated();
  QWidget::changeEvent(event);
}

bool RateBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const bool vertical = Vertical(shownEdge_);
    for (auto [gauge, maximum] : {std::pair{kRxGauge, values_.maxRx}, std::pair{kTxGauge, values_.maxTx}}) {
      if (ToQt(layout_[gauge]).contains(help->pos())) {
        QToolTip::showText(help->globalPos(), GaugeTooltip(ToQt(layout_[gauge]), help->pos(), maximum, vertical), this);
        return true;
      }
    }
    QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

}  // namespace ratimo::ui
