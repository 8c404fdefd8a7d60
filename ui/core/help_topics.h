// The program's help: one short German text per topic. The options sheet opens the topic of its
// page (F1 or "&Hilfe"), "&Hinweis" the one about the displays, the tray menu the overview.
#pragma once
#include <span>
#include <string_view>

namespace ratimo::ui {

struct HelpTopic {
  int id;
  std::string_view title;
  std::string_view text;  // paragraphs separated by an empty line
};

inline constexpr int kHelpOverview = 0;
// "&Hinweis" on the page "Allgemein": the toolbar and the compact window.
inline constexpr int kHelpDisplays = 16;

// Every topic, in the order the help lists them.
std::span<const HelpTopic> HelpTopics();
// The topic of an options page: page index x 10 + 10.
constexpr int SheetHelpTopic(int page) { return page * 10 + 10; }
// The topic with `id`; the overview for an id there is none of.
const HelpTopic& FindHelpTopic(int id);

}  // namespace ratimo::ui
