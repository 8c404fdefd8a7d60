/*
 * The docked or floating bar window: the constructor loads the stored BarState, creates the native
 * window and calls ApplyState, which sets the window type and stacking, lets `docking_` place the
 * bar and hands the shown and hidden rectangles to `motion_`, which then moves the window through
 * its geometry callback. A left-button press starts a BarDrag, moves relocate the window to the
 * rectangle it proposes, and a release after a started drag commits the new state, which is shown
 * and saved. `shownEdge_` is the edge that layout, painting, cursor and tooltips follow. Show
 * feeds the values that paintEvent draws into the rectangles resizeEvent lays out.
 */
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

// Rects built here keep right and bottom one past the last pixel, because QRect::right() and
// bottom() name the last pixel itself.
QRect ToQt(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

xcb_connection_t* NativeConnection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // Null when Qt runs on a platform other than X11, since nativeInterface then finds no X11
  // application.
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

// Members are built in declaration order, so `buttons_` receives `actions_` after the argument has
// been moved into it, and `motion_` may capture `this` because it only calls the lambdas later.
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
            // Polled by `motion_`: the pointer in global coordinates and whether the bar has
            // focus.
            const QPoint at = QCursor::pos();
            return BarMotion::Pointer{at.x(), at.y(), isActiveWindow()};
          },
          [this](const Rect& r) { setGeometry(ToQt(r)); },
          {QGuiApplication::styleHints()->startDragDistance(), QGuiApplication::styleHints()->startDragDistance()}),
      shownEdge_(state_.edge),
      buttons_(this, actions_, Glyph::ToCompact, QStringLiteral("Kompaktmodus einschalten")) {
  setWindowTitle(QStringLiteral("Orvel Ratimo"));
  // paintEvent fills the whole rectangle with the panel first, so Qt need not erase the
  // background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // the inner border shows the sizing cursor
  winId();  // the native window exists before the strut and the claim are set on it
  // Every later change of state comes back through ApplyState, the first one included.
  ApplyState();
}

// Whatever state is current at destruction is saved, including one only loaded and never changed.
RateBar::~RateBar() { store_.SaveBarState(state_); }

Rect RateBar::Screen() const {
  // Only the primary screen is used, whichever screen the bar is on.
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void RateBar::ApplyState() {
  // Docked the bar is a dock, which window managers keep above others unless it asks to stay
  // below; floating it is a small tool window, on top when wanted. Qt answers a change of these
  // hints by replacing the native window when it is shown next, writing its own window type on
  // the new one, while the dock type, the strut and the edge claim went on the old one. So the
  // window is replaced here, unmapped, before they go on. (Mapping it for a moment to get the
  // replacement over with races with the window manager, which may then never manage the bar.)
  const bool floating = state_.edge == kEdgeFloating;
  // For example, docked without always-on-top gives Window, frameless and stays-on-bottom;
  // floating with always-on-top gives Tool, frameless and stays-on-top.
  Qt::WindowFlags flags = (floating ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
  if (!state_.alwaysOnTop && !floating) flags |= Qt::WindowStaysOnBottomHint;
  if (state_.alwaysOnTop && floating) flags |= Qt::WindowStaysOnTopHint;
  // Only the type and stacking bits are compared, so other flags never cause a new native window.
  const Qt::WindowFlags kept = Qt::WindowType_Mask | Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;
  // When these bits already match, the native window and the properties set on it earlier stay.
  if ((windowFlags() & kept) != (flags & kept)) {
    setWindowFlags(flags);
    destroy();
    create();
  }
  // A floating bar keeps the window type Qt writes for a tool window.
  if (!floating) appBar_.SetDockType(Window());
  // Window() is read after any replacement, so docking writes onto the window that will be mapped.
  const DockedPlace place = docking_.Apply(Window(), state_, Screen());
  // The bar docks meanwhile, reserving its strip.
  if (place.autoHideRefused)
    ShowErrorBox(QStringLiteral("An diesem Rand befindet sich bereits eine ausgeblendete Symbolleiste\n"
                                "Pro Rand ist nur eine solche automatisch ausgeblendete Symbolleiste zulässig."));
  // This ends any edge proposed while dragging, so layout and painting follow the committed edge.
  shownEdge_ = state_.edge;
  motion_.Dock(place.shown, place.hidden, place.autoHide);
  show();
}

// The state is applied before it is saved, so what is stored is the state the bar has just shown.
void RateBar::Commit(const BarState& state) {
  state_ = state;
  ApplyState();
  store_.SaveBarState(state_);
}

void RateBar::ToggleOnTop() {
  BarState state = state_;
  // Only this field changes; the copy keeps the rest of the current state for Commit.
  state.alwaysOnTop = !state.alwaysOnTop;
  Commit(state);
}

void RateBar::ToggleAutoHide() {
  BarState state = state_;
  state.autoHide = !state.autoHide;
  Commit(state);
}

void RateBar::Show(const DisplayValues& values) {
  // LayoutBar takes both maxima, so a new maximum needs a new layout, while other values only need
  // a repaint.
  const bool maximaChanged = values.maxRx != values_.maxRx || values.maxTx != values_.maxTx;
  values_ = values;
  buttons_.SetTestEnabled(values.testEnabled);
  setWindowTitle(QString::fromStdString(TooltipText(values.rxBytes, values.txBytes)));
  // resizeEvent ignores its argument, so it is called directly to rebuild `layout_` and move the
  // buttons.
  if (maximaChanged) resizeEvent(nullptr);
  update();
}

void RateBar::ShowTestResult(bool passed) { buttons_.ShowTestResult(passed); }

void RateBar::ResetTestResult() { buttons_.ResetTestResult(); }

void RateBar::resizeEvent(QResizeEvent*) {
  // While dragging, `shownEdge_` is the proposed edge, so the controls are already arranged for
  // where the bar would go.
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
  // Only the left button drags; the threshold passed along lets BarDrag tell a click from a drag.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->globalPosition().toPoint();
  const QRect g = geometry();
  drag_.emplace(docking_, Window(), Screen(), state_, Rect{g.left(), g.top(), g.right() + 1, g.bottom() + 1}, at.x(),
                at.y(), QGuiApplication::styleHints()->startDragDistance());
}

void RateBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Without a drag, moving only updates the cursor, showing the sizing cursor over the inner
  // border.
  if (!drag_) {
    const bool border = OnInnerBorder(shownEdge_, {width(), height()}, at.x(), at.y());
    const Qt::CursorShape shape = !border ? Qt::ArrowCursor : Vertical(shownEdge_) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    // The cursor is set only on a change, not on every move.
    if (cursor().shape() != shape) setCursor(shape);
    return;
  }
  const QPoint global = event->globalPosition().toPoint();
  const Rect place = drag_->Move(global.x(), global.y(), event->modifiers() & Qt::ControlModifier);
  // setGeometry below triggers resizeEvent, which lays out for this edge.
  shownEdge_ = drag_->state().edge;
  setGeometry(ToQt(place));
}

void RateBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_) return;
  const bool started = drag_->started();
  const BarState state = drag_->state();
  // The drag is cleared before Commit, so later moves only update the cursor; a press that never
  // passed the threshold commits nothing.
  drag_.reset();
  if (started) Commit(state);
}

void RateBar::contextMenuEvent(QContextMenuEvent* event) { actions_.menu(event->globalPos()); }

void RateBar::enterEvent(QEnterEvent*) { motion_.PointerEntered(); }

void RateBar::changeEvent(QEvent* event) {
  // Only losing focus is reported; gaining it is left to the base class.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) motion_.Deactivated();
  QWidget::changeEvent(event);
}

bool RateBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const bool vertical = Vertical(shownEdge_);
    // The first gauge containing the pointer gets a tooltip for that gauge's maximum; anywhere
    // else any tooltip is hidden and the event is consumed, so Qt shows none of its own.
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
