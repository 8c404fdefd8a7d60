// The help's topics: one for each options page under its tab's name, naming the controls a
// subscriber sees there, and the overview and the displays' topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ui/core/help_topics.h"
#include "ui/core/ui_profile.h"

namespace ratimo::ui {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

TEST(HelpTopics, EachPageHasItsTopicNamingItsControls) {
  struct Case {
    int topic;
    const char* title;
    std::vector<const char*> controls;  // as labelled, without the mnemonic's "&"
  };
  const Case cases[] = {
      {SheetHelpTopic(0), "Allgemein",
       {"Diese Anwendung mit Windows starten", "Datenübertragungsvolumen aufzeichnen", "Anzeigen", "Löschen",
        "Monitoring des Verbindungsaufbaus", "immer", "nur während einer Verbindung", "Symbolleiste", "Kompaktfenster",
        "Hinweis"}},
      {SheetHelpTopic(1), "Zugangsumgebung",
       {"Internet-Zugang", "Orvel Business", "symmetrisch", "Orvel via Satellit", "DVB-Adapter", "Einzelplatzumgebung",
        "Mehrplatzumgebung", "Ohne externen Router", "Mit externem Router", "Netzwerkadapter"}},
      {SheetHelpTopic(2), "Optimierung", {"Windows Standard", "Optimierung für Orvel", "Neustart"}},
      {SheetHelpTopic(3), "Verbindungstest", {"Verbindungstest durchführen", "Test starten"}},
      {SheetHelpTopic(4), "Info", {"Automatisch auf Updates prüfen", "Auf Update prüfen", "Anschlusskonfiguration"}},
      {kHelpDisplays, "Symbolleiste und Kompaktfenster",
       {"Immer im Vordergrund", "Automatisch im Hintergrund", "Verlaufsgrafik anzeigen", "Verbindungstest durchführen"}},
      {kHelpOverview, "Übersicht",
       {"Einstellungen", "Installations- und Funktionstest", "Anzeige", "Volumenzähler anzeigen", "Beenden", "F1"}},
  };
  for (const Case& c : cases) {
    const HelpTopic& topic = FindHelpTopic(c.topic);
    EXPECT_EQ(topic.id, c.topic) << c.title;
    EXPECT_EQ(topic.title, c.title);
    // Labels start sentences or stand in the middle of one: the case of the first letter may differ.
    for (const char* control : c.controls)
      EXPECT_NE(Lower(topic.text).find(Lower(control)), std::string::npos) << c.title << ": " << control;
  }
  EXPECT_EQ(SheetHelpTopic(kOptionsPages - 1), 50);
}

TEST(HelpTopics, IdsAreUniqueTextsAreParagraphsAndAnUnknownIdGivesTheOverview) {
  std::set<int> ids;
  for (const HelpTopic& topic : HelpTopics()) {
    EXPECT_TRUE(ids.insert(topic.id).second) << topic.id;
    EXPECT_FALSE(topic.text.empty()) << topic.title;
    // Paragraphs are separated by one empty line; none is empty, none ends in a space.
    EXPECT_EQ(topic.text.find("\n\n\n"), std::string_view::npos) << topic.title;
    EXPECT_NE(topic.text.back(), '\n') << topic.title;
    EXPECT_EQ(topic.text.find(" \n"), std::string_view::npos) << topic.title;
  }
  EXPECT_EQ(HelpTopics().front().id, kHelpOverview);
  EXPECT_EQ(FindHelpTopic(57).id, kHelpOverview);
}

}  // namespace
}  // namespace ratimo::ui
