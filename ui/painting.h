// Drawing shared by the toolbar and the compact window: the gauges, the digit cells, the
// button glyphs and the colours of the rate displays.
#pragma once
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QRect>
#include <string>

#include "ui/core/rate_history.h"

namespace ratimo::ui {

// "ratimo.paint": one debug line per repaint of a display, to count them.
Q_DECLARE_LOGGING_CATEGORY(paintLog)

struct Palette {
  static QColor Background() { return {0x1d, 0x2a, 0x38}; }
  static QColor Frame() { return {0x3a, 0x4c, 0x60}; }
  static QColor Text() { return {0xe6, 0xec, 0xf2}; }
  static QColor Muted() { return {0x9d, 0xae, 0xbf}; }
  static QColor Receive() { return {0x4c, 0xd1, 0x7b}; }
  static QColor Transmit() { return {0xf2, 0xb1, 0x3c}; }
};

// A display's dark face with its frame.
void DrawPanel(QPainter& painter, const QRect& rect);

// Regular text of the displays at `pixels` height.
QFont DisplayFont(int pixels, bool bold = false);

// A bar from 0 to `maximum` filled to `value`, with marks at 56 and 128 kbit/s; vertical
// gauges fill from the bottom.
void DrawGauge(QPainter& painter, const QRect& rect, std::int32_t value, std::int32_t maximum, const QColor& fill,
               bool vertical);
// The x (or y) position of a mark within a gauge, for the tooltip over it.
int MarkPosition(const QRect& rect, std::int32_t mark, std::int32_t maximum, bool vertical);
// "max. Speed mit …" for the mouse at `position` along the gauge.
QString GaugeTooltip(const QRect& rect, QPoint position, std::int32_t maximum, bool vertical);

// Four right-aligned digit cells (' ' is an empty cell) in a fixed-pitch face.
void DrawDigits(QPainter& painter, const QRect& rect, const std::string& cells, const QColor& colour);

// The last minutes of both rates as two lines over a grid.
void DrawHistory(QPainter& painter, const QRect& rect, const RateHistory& history);

enum class Glyph { Test, ToBar, ToCompact, Logo };
QIcon GlyphIcon(Glyph glyph, int size);

}  // namespace ratimo::ui
