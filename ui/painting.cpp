/*
 * Paints the parts of the rate displays with a QPainter: the panel face, horizontal or vertical
 * gauges with dotted marks, four digit cells, a two-line history graph and small button icons. All
 * colours come from Palette. DrawGauge, DrawDigits and DrawHistory save and restore the painter,
 * while DrawPanel leaves its pen set on it. MarkPosition is shared by DrawGauge and GaugeTooltip,
 * so a tooltip matches the pixel where its mark is drawn.
 */
#include "ui/painting.h"

#include <QPainterPath>
#include <algorithm>

namespace ratimo::ui {

// With QtWarningMsg as the default threshold, the category's debug lines stay off unless logging
// rules enable them.
Q_LOGGING_CATEGORY(paintLog, "ratimo.paint", QtWarningMsg)

namespace {

// A mark is drawn only where it lies below the gauge's maximum.
constexpr std::int32_t kMarks[] = {56, 128};

int Along(const QRect& r, bool vertical) { return vertical ? r.height() : r.width(); }

}  // namespace

void DrawPanel(QPainter& p, const QRect& r) {
  p.fillRect(r, Palette::Background());
  p.setPen(Palette::Frame());
  // A one-pixel pen draws one pixel past a rect's width and height; shrinking by one keeps the
  // frame inside `r`.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

QFont DisplayFont(int pixels, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

int MarkPosition(const QRect& r, std::int32_t mark, std::int32_t maximum, bool vertical) {
  // Two pixels are removed for the frame at both ends. The 64-bit product avoids overflow, and
  // max(maximum, 1) avoids division by zero. For example, with width 202 the length is 200; mark
  // 56 with maximum 224 gives offset 50 and x = left + 51. Vertical gauges count upward from
  // bottom - 1.
  const int length = Along(r, vertical) - 2;
  const int offset = static_cast<int>(static_cast<std::int64_t>(length) * mark / std::max(maximum, 1));
  return vertical ? r.bottom() - 1 - offset : r.left() + 1 + offset;
}

void DrawGauge(QPainter& p, const QRect& r, std::int32_t value, std::int32_t maximum, const QColor& fill,
               bool vertical) {
  p.save();
  p.setPen(Palette::Frame());
  p.setBrush(Palette::Background().darker(130));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const int length = Along(r, vertical) - 2;
  // The value is clamped to 0..maximum, so negatives draw nothing and overshoot fills the bar
  // fully. For example, with length 100, maximum 768 and value 384, 50 pixels are filled.
  const int filled =
      static_cast<int>(static_cast<std::int64_t>(length) * std::clamp(value, 0, std::max(maximum, 0)) / std::max(maximum, 1));
  if (filled > 0) {
    // The vertical bar's last row is r.bottom() - 1, just inside the frame, and it grows upward as
    // `filled` rises.
    const QRect bar = vertical ? QRect(r.left() + 1, r.bottom() - filled, r.width() - 2, filled)
                               : QRect(r.left() + 1, r.top() + 1, filled, r.height() - 2);
    // The gradient runs across the bar rather than along it, shading it from one side to the
    // other.
    QLinearGradient gradient(bar.topLeft(), vertical ? bar.topRight() : bar.bottomLeft());
    gradient.setColorAt(0, fill.lighter(125));
    gradient.setColorAt(1, fill.darker(115));
    p.fillRect(bar, gradient);
  }
  p.setPen(QPen(Palette::Muted(), 1, Qt::DotLine));
  for (std::int32_t mark : kMarks) {
    if (mark >= maximum) continue;
    const int at = MarkPosition(r, mark, maximum, vertical);
    if (vertical) p.drawLine(r.left() + 1, at, r.right() - 1, at);
    else p.drawLine(at, r.top() + 1, at, r.bottom() - 1);
  }
  p.restore();
}

QString GaugeTooltip(const QRect& r, QPoint position, std::int32_t maximum, bool vertical) {
  const int at = vertical ? position.y() : position.x();
  const auto near = [&](std::int32_t mark) {
    // This uses the same mark < maximum test as the drawing, within 2 pixels of the mark. The 56
    // mark is checked first, so it wins when both marks are close together. Elsewhere the tooltip
    // names the gauge's maximum.
    return mark < maximum && std::abs(at - MarkPosition(r, mark, maximum, vertical)) <= 2;
  };
  if (near(56)) return QStringLiteral("max. Speed mit Sorvo: 56 kbit/s");
  if (near(128)) return QStringLiteral("max. Speed mit Pimra: 128 kbit/s");
  return QStringLiteral("max. Speed mit Orvel: %1 kbit/s").arg(maximum);
}

void DrawDigits(QPainter& p, const QRect& r, const std::string& cells, const QColor& colour) {
  p.save();
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(r.height());
  font.setBold(true);
  p.setFont(font);
  // The cells are equal quarters, and any remainder of width / 4 stays empty at the right.
  // Characters are placed from the left, so right alignment comes from the caller padding with
  // spaces. Characters past the fourth are ignored.
  const int cell = r.width() / 4;
  for (int i = 0; i < 4 && i < static_cast<int>(cells.size()); ++i) {
    const QRect place(r.left() + i * cell, r.top(), cell, r.height());
    if (cells[i] == ' ') continue;
    p.setPen(colour);
    p.drawText(place, Qt::AlignCenter, QString(QChar(cells[i])));
  }
  p.restore();
}

void DrawHistory(QPainter& p, const QRect& r, const RateHistory& history) {
  p.save();
  p.setPen(Palette::Frame());
  p.setBrush(Palette::Background().darker(130));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  const QRect inner = r.adjusted(2, 2, -2, -2);
  // Values are scaled so that the value returned by Peak reaches the top of the inner area.
  const std::int32_t peak = history.Peak(64);
  p.setPen(QPen(Palette::Frame(), 1, Qt::DotLine));
  for (int i = 1; i < 4; ++i) p.drawLine(inner.left(), inner.top() + inner.height() * i / 4, inner.right(), inner.top() + inner.height() * i / 4);
  const auto& samples = history.samples();
  const auto line = [&](bool receive) {
    QPainterPath path;
    // The samples so far span the width; once the window is full it scrolls.
    const double last = double(std::max<std::size_t>(samples.size(), 2) - 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const std::int32_t value = receive ? samples[i].rxKbits : samples[i].txKbits;
      const double x = inner.left() + inner.width() * double(i) / last;
      // Negative values are drawn on the baseline.
      const double y = inner.bottom() - inner.height() * double(std::max(value, 0)) / double(peak);
      if (i == 0) path.moveTo(x, y);
      else path.lineTo(x, y);
    }
    p.setPen(QPen(receive ? Palette::Receive() : Palette::Transmit(), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  };
  p.setRenderHint(QPainter::Antialiasing);
  // Transmit is drawn first so the receive line lies on top where they cross.
  line(false);
  line(true);
  p.setPen(Palette::Muted());
  p.setFont(DisplayFont(9));
  const QString top = QStringLiteral("%1 kbit/s").arg(peak);
  // The label is sized to the text plus 3 pixels on each side and pinned to the top right. Its
  // filled background hides the lines behind it.
  QRect label = p.fontMetrics().boundingRect(top).adjusted(-3, 0, 3, 0);
  label.moveTopRight(inner.topRight() + QPoint(-2, 2));
  p.fillRect(label, Palette::Background().darker(130));
  p.drawText(label, Qt::AlignCenter, top);
  p.restore();
}

QIcon GlyphIcon(Glyph glyph, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The glyph is drawn in the middle 70 percent of the square. For example, at size 20 the box
  // spans 3 to 17.
  const QRectF box(size * 0.15, size * 0.15, size * 0.7, size * 0.7);
  switch (glyph) {
    case Glyph::Test: {
      // A pulse through a circle: the line is checked.
      p.setPen(QPen(Palette::Text(), size / 10.0));
      p.drawEllipse(box);
      QPainterPath pulse;
      pulse.moveTo(box.left() + box.width() * 0.1, box.center().y());
      pulse.lineTo(box.left() + box.width() * 0.35, box.center().y());
      pulse.lineTo(box.left() + box.width() * 0.5, box.top() + box.height() * 0.2);
      pulse.lineTo(box.left() + box.width() * 0.62, box.bottom() - box.height() * 0.2);
      pulse.lineTo(box.left() + box.width() * 0.72, box.center().y());
      pulse.lineTo(box.right() - box.width() * 0.1, box.center().y());
      p.drawPath(pulse);
      break;
    }
    case Glyph::ToBar:
    case Glyph::ToCompact: {
      // A screen with the display the button switches to: a strip along its edge or a small window.
      p.setPen(QPen(Palette::Text(), size / 12.0));
      p.setBrush(Qt::NoBrush);
      p.drawRect(box);
      p.setBrush(Palette::Receive());
      p.setPen(Qt::NoPen);
      if (glyph == Glyph::ToBar)
        p.drawRect(QRectF(box.left(), box.bottom() - box.height() * 0.25, box.width(), box.height() * 0.25));
      else
        p.drawRect(QRectF(box.center().x(), box.center().y(), box.width() * 0.4, box.height() * 0.3));
      break;
    }
    case Glyph::Logo: {
      // Two bars, down and up: the rates.
      p.setPen(Qt::NoPen);
      p.setBrush(Palette::Receive());
      p.drawRoundedRect(QRectF(size * 0.1, size * 0.2, size * 0.35, size * 0.7), 2, 2);
      p.setBrush(Palette::Transmit());
      p.drawRoundedRect(QRectF(size * 0.55, size * 0.5, size * 0.35, size * 0.4), 2, 2);
      break;
    }
  }
  // The painter must end before the pixmap is drawn into the faint copy and into the icon.
  p.end();
  // Disabled buttons show their glyph faint: the dark displays give Qt's own greying no contrast.
  QPixmap faint(size, size);
  faint.fill(Qt::transparent);
  QPainter dim(&faint);
  dim.setOpacity(0.3);
  dim.drawPixmap(0, 0, pixmap);
  dim.end();
  QIcon icon(pixmap);
  // The faint copy is used whenever the button is disabled; the normal pixmap covers every other
  // mode.
  icon.addPixmap(faint, QIcon::Disabled);
  return icon;
}

}  // namespace ratimo::ui
