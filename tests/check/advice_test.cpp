// The advice for each family of result codes, and the hotline sentence the business access gets.
#include <gtest/gtest.h>

#include "check/core/advice.h"

namespace ratimo::check {
namespace {

// Each case checks only how the advice begins and, when given, one telling fragment of an appended
// sentence. Changes to the rest of a text do not break it.
TEST(Advice, EachCodeFamilyGetsItsTextAndSentence) {
  struct Case {
    const char* code;
    const char* begins;      // the advice's first words
    const char* sentence;    // the appended sentence's telling words, or "" for none
  };
  // K1000 and K1010 expect the same text. T0420 expects its own text, while T0?20, T0001 and T1000
  // share one, so a full code can have advice apart from its family. "T0?20" is passed as it
  // stands.
  const Case cases[] = {
      {"K0000", "Mit der Beantwortung des Fragenkataloges", ""},
      {"K1120", "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nBitte überprüfen Sie die Verkabelung.", ""},
      {"K1020", "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nBitte überprüfen Sie die Installation",
       "Orvel Hotline"},
      {"K1000", "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nFür den Orvel Internetzugang",
       "Orvel Hotline"},
      {"K1010", "Es wurde ein Fehler in der PC-Konfiguration festgestellt.\nFür den Orvel Internetzugang",
       "Orvel Hotline"},
      {"K2000", "Die Funktion Ihres Orvel Anschlusses", ""},
      {"K2011", "Sofern der PC über einen Rouer", ""},
      {"K5000", "Es wurde ein Fehler in der Orvel Treiber (PPPoE)", ""},
      {"K6000", "Es wurde ein Fehler in der Orvel Zugangssoftware", ""},
      {"T0420", "Es wurde ein Fehler am Orvel Modem", "Störungsannahme der Telvana"},
      {"T0?20", "Bitte überprüfen Sie die Verkabelung.\nHinweis:", "Störungsannahme der Telvana"},
      {"T0001", "Bitte überprüfen Sie die Verkabelung.\nHinweis:", "Störungsannahme der Telvana"},
      {"T1000", "Bitte überprüfen Sie die Verkabelung.\nHinweis:", "Störungsannahme der Telvana"},
      {"T1040", "Es wurde ein Fehler im Netz der Telvana festgestellt.\n", "Störungsannahme der Telvana"},
      {"T1100", "Bitte überprüfen Sie die Verkabelung.\nBitte melden", "Störungsannahme der Telvana"},
      {"T1110", "Es wurde ein Fehler im Netz der Telvana festgestellt.\n", "Störungsannahme der Telvana"},
      {"T2020", "Es wurde ein Fehler im Netz der Telvana festgestellt.\n", "Störungsannahme der Telvana"},
      {"T9999", "Bitte melden Sie die Störung", "Störungsannahme der Telvana"},
      {"I0000", "Es wurde ein Fehler auf der Zugangs- oder ISP-Plattform", "Orvel Hotline"},
      {"I2320", "Es wurde eine Fehler auf Plattform ihres Internet Provider festgestellt.\nSollte", ""},
      {"I3520", "Es wurde eine Fehler in Ihren eingegebenen Zugangsdaten", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Profile 0 is the plain access; only the business profile changes the appended sentence, as
    // the next test shows.
    const auto advice = AdviceFor(c.code, 0);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->text.rfind(c.begins, 0), 0u) << advice->text;
    if (*c.sentence) {
      EXPECT_NE(advice->text.find(c.sentence), std::string::npos) << advice->text;
    }
    // The router flag is expected only for K2011, the advice that speaks of a router.
    EXPECT_EQ(advice->router, std::string(c.code) == "K2011");
  }
  // Codes without advice, from a known family, an unknown letter or an empty string, give a result
  // that tests false.
  for (const char* none : {"K3000", "K9000", "I1000", "X1000", ""}) EXPECT_FALSE(AdviceFor(none, 0)) << none;
}

// With kBusinessProfile the hotline sentence and the fault line sentence both name business lines.
// Profile 1 is expected to mention business nowhere.
TEST(Advice, TheBusinessAccessNamesItsOwnLines) {
  EXPECT_NE(AdviceFor("K1000", kBusinessProfile)->text.find("Business-Hotline"), std::string::npos);
  EXPECT_NE(AdviceFor("T2020", kBusinessProfile)->text.find("Business-Störungsannahme"), std::string::npos);
  EXPECT_EQ(AdviceFor("K1000", 1)->text.find("Business"), std::string::npos);
}

}  // namespace
}  // namespace ratimo::check
