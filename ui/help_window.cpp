/*
 * Fills a list with every help topic's title and shows the selected topic beside it as HTML.
 * ShowTopic only moves the list's selection, and the list's row signal is what renders the text
 * and sets the title through ShowRow.
 */
#include "ui/help_window.h"

#include <QHBoxLayout>

#include "ui/core/help_topics.h"

namespace ratimo::ui {
namespace {

// A string_view need not end in a zero, so its length is passed explicitly.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

HelpWindow::HelpWindow() {
  setAttribute(Qt::WA_DeleteOnClose);
  // A row as tall as the font's line cuts the dots off a capital umlaut ("Übersicht"): room above.
  topics_.setStyleSheet(QStringLiteral("QListWidget::item { padding-top: 3px; }"));
  for (const HelpTopic& topic : HelpTopics()) topics_.addItem(FromView(topic.title));
  // The list is only as wide as its widest title plus 24 pixels of margin, so the text takes the
  // rest.
  topics_.setFixedWidth(topics_.sizeHintForColumn(0) + 24);
  text_.setOpenLinks(false);
  connect(&topics_, &QListWidget::currentRowChanged, this, [this](int row) { ShowRow(row); });
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(&topics_);
  layout->addWidget(&text_, 1);
  resize(topics_.width() + 480, 400);
}

void HelpWindow::ShowTopic(int id) {
  const HelpTopic& wanted = FindHelpTopic(id);
  const auto topics = HelpTopics();
  for (std::size_t row = 0; row < topics.size(); ++row)
    if (topics[row].id == wanted.id) topics_.setCurrentRow(static_cast<int>(row));
}

void HelpWindow::ShowRow(int row) {
  const auto topics = HelpTopics();
  // currentRowChanged reports -1 when the list loses its selection, and such a row shows nothing.
  if (row < 0 || row >= static_cast<int>(topics.size())) return;
  const HelpTopic& topic = topics[row];
  const QString title = FromView(topic.title);
  setWindowTitle(QStringLiteral("Orvel Ratimo Hilfe - ") + title);
  QString html = QStringLiteral("<h3>%1</h3>").arg(title.toHtmlEscaped());
  // Blank lines in the topic text separate paragraphs, and each paragraph is escaped so its text
  // is never read as markup.
  for (const QString& paragraph : FromView(topic.text).split(QStringLiteral("\n\n")))
    html += QStringLiteral("<p>%1</p>").arg(paragraph.toHtmlEscaped());
  text_.setHtml(html);
}

}  // namespace ratimo::ui
