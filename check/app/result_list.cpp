/*
 * Shows findings as rows of a one-column tree, each with its kind's icon and with header rows in
 * bold. Add splits text at newlines into a first row and continuation rows. ReplaceLast rewrites
 * the last row in place. Both end in ShowLast, which widens the column to the longest text and
 * scrolls to the newest row.
 */
#include "check/app/result_list.h"

#include "check/app/umlaut_room.h"

#include <QApplication>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

namespace ratimo::check {
namespace {

// A green tick: what passed.
QIcon OkIcon() {
  // Painted on a transparent 16x16 pixmap, the list's icon size, so the tick lines up with the
  // style's standard icons.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x1e, 0x8c, 0x2f), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  return QIcon(pixmap);
}

QIcon KindIcon(LogKind kind) {
  QStyle* style = QApplication::style();
  switch (kind) {
    case LogKind::Ok: return OkIcon();
    case LogKind::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case LogKind::Error: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case LogKind::Info:
    case LogKind::Special: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case LogKind::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    // Kinds not listed, such as Continuation and Header, get no icon.
    default: return {};
  }
}

void Fill(QTreeWidgetItem& item, LogKind kind, const QString& text) {
  item.setText(0, text);
  item.setIcon(0, KindIcon(kind));
  if (kind == LogKind::Header) {
    QFont bold = item.font(0);
    bold.setBold(true);
    item.setFont(0, bold);
  }
}

// Rows as tight as the icon clip the dots of capital umlauts ("Ü", "Ö"): room above and below.
class RoomyRows final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The overshoot is added once above and once below each row.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 2 * CapitalUmlautOvershoot(option.font));
  }
};

}  // namespace

ResultList::ResultList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderLabels({QStringLiteral("Testwert")});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setIconSize(QSize(16, 16));
  setItemDelegate(new RoomyRows(this));
  // Long lines are kept whole, and FitColumn widens the column instead.
  setTextElideMode(Qt::ElideNone);
  // Otherwise the single section would stretch to the view and override the width FitColumn sets.
  header()->setStretchLastSection(false);
}

void ResultList::Add(LogKind kind, const QString& text) {
  const QStringList pieces = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    auto* item = new QTreeWidgetItem(this);
    Fill(*item, i == 0 ? kind : LogKind::Continuation, pieces[i]);
  }
  ShowLast();
}

void ResultList::ReplaceLast(LogKind kind, const QString& text) {
  // With no rows there is nothing to replace, so the line is added.
  if (topLevelItemCount() == 0) return Add(kind, text);
  QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1);
  // The font is reset first, or a bold header row being replaced would stay bold.
  last->setFont(0, font());
  Fill(*last, kind, text);
  ShowLast();
}

void ResultList::ShowLast() {
  FitColumn();
  if (topLevelItemCount() > 0) scrollToItem(topLevelItem(topLevelItemCount() - 1));
}

// sizeHintForColumn gives the longest row's width; the viewport width keeps short rows from
// leaving the column narrower than the list.
void ResultList::FitColumn() { setColumnWidth(0, std::max(sizeHintForColumn(0), viewport()->width())); }

void ResultList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FitColumn();
}

}  // namespace ratimo::check
