// The question catalogue: which answer's code decides, how the answers reach the log, and the
// answers file of the batch mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "check/core/catalogue.h"
#include "check/core/catalogue_answers.h"
#include "platform/cp1252.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

// Noon of 15 March 2024, local time.
std::time_t Day(int day, int month = 3, int year = 2024) {
  // The hour is set to noon, and tm_isdst -1 lets mktime decide daylight saving itself, so the
  // result stays on the asked day even across a clock change.
  std::tm date{};
  date.tm_mday = day;
  date.tm_mon = month - 1;
  date.tm_year = year - 1900;
  date.tm_hour = 12;
  date.tm_isdst = -1;
  return std::mktime(&date);
}

// Each test writes into its own log file. Lines the log sends to the main list are collected in
// shown_, so a test can tell file-only lines apart.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep files of parallel or repeated runs apart.
    path_ = fs::temp_directory_path() / ("catalogue-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    ASSERT_TRUE(log_.Open(path_));
    log_.SetMainList([this](const LogLine& line) { shown_.push_back(line.text); });
  }
  void TearDown() override { fs::remove(path_); }

  // The log file holds CP1252 bytes, so Written converts them to UTF-8 before the tests compare
  // them with their literals.
  std::string Written() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Cp1252ToUtf8(bytes.str());
  }

  fs::path path_;
  TestLog log_;
  std::vector<std::string> shown_;
};

TEST_F(CatalogueTest, TheMostImportantFailureDecides) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> answers;  // question, answer
    const char* before;                        // a code an earlier step set
    const char* decided;
  };
  // An answer's code replaces a code from an earlier step, as T1010 gives way to K2050. Answers
  // without a failure keep the step's code, and with nothing answered the result is K0000.
  const Case cases[] = {
      {"worked before, no telephone, only at times, through a router", {{1, 2}, {4, 2}, {5, 2}, {6, 2}}, "", "I0000"},
      {"a step's code gives way to an answer", {{6, 2}}, "T1010", "K2050"},
      {"answers without a failure keep the step's code", {{3, 1}, {4, 1}, {5, 1}, {6, 1}}, "T1010", "T1010"},
      {"having worked before is itself a failure", {{1, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 1}}, "", "T1100"},
      {"nothing answered", {}, "", "K0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Catalogue catalogue;
    for (const auto& [question, answer] : c.answers) catalogue.Answer(question, answer);
    ErrorState error;
    if (*c.before) error.Set(c.before, "vorher");
    catalogue.Evaluate(log_, error);
    EXPECT_EQ(error.Code(), c.decided);
  }
}

TEST_F(CatalogueTest, AllAnsweredWithoutAFailureIsTheAccessFailureItself) {
  Catalogue catalogue;
  catalogue.Answer(1, 1);  // first installation: the date question is asked
  // The provision date, 1 March, lies before today, 15 March, so question 2 gets answer 1; the
  // next test shows a later date getting 2.
  catalogue.AnswerDate(2, Day(1), Day(15));
  for (int q : {3, 4, 5, 6}) catalogue.Answer(q, 1);
  EXPECT_TRUE(catalogue.Complete());
  ErrorState error;
  catalogue.Evaluate(log_, error);
  EXPECT_EQ(error.Code(), "T1000");
}

// With the date five days ahead, question 2 gets answer 2 and K2000, but only when no earlier code
// exists: T1110 stays. Enter on day 21 judges the date again and gives answer 1.
TEST_F(CatalogueTest, TheProvisionDateDecidesOnlyWhenNothingElseHas) {
  // Still ahead: K2000, unless an earlier question set a code.
  Catalogue ahead;
  ahead.Answer(1, 1);
  ahead.AnswerDate(2, Day(20), Day(15));
  EXPECT_EQ(ahead.State(2).answer, 2);
  ErrorState error;
  ahead.Evaluate(log_, error);
  EXPECT_EQ(error.Code(), "K2000");
  ErrorState earlier;
  earlier.Set("T1110", "vorher");
  ahead.Evaluate(log_, earlier);
  EXPECT_EQ(earlier.Code(), "T1110");
  // A day after the date the line is due; entering the page again judges the date anew.
  bool routerAdvice = false;
  ahead.Enter(routerAdvice, Day(21));
  EXPECT_EQ(ahead.State(2).answer, 1);
}

// The answers live across the wizard's runs; after a run that ended with the router advice the
// question whether the PC is connected directly starts open again, the others keep theirs.
TEST_F(CatalogueTest, AfterTheRouterAdviceTheDirectConnectionIsAskedAnew) {
  // Enter clears the router flag it is handed. When the flag was set, question 6 goes back to
  // unanswered with answer 0, while question 4 keeps its 2.
  for (const bool advice : {false, true}) {
    SCOPED_TRACE(advice ? "after the router advice" : "without it");
    Catalogue catalogue;
    catalogue.Answer(4, 2);
    catalogue.Answer(6, 2);
    bool routerAdvice = advice;
    catalogue.Enter(routerAdvice, Day(15));
    EXPECT_FALSE(routerAdvice) << "said once: the next access test no longer speaks of it";
    EXPECT_EQ(catalogue.State(6).answered, !advice);
    EXPECT_EQ(catalogue.State(6).answer, advice ? 0 : 2);
    EXPECT_EQ(catalogue.State(4).answer, 2);
    EXPECT_FALSE(catalogue.Complete());
  }
}

// Answer 2 to question 1 marks question 2 as not needed. Answer 1 reopens it as unanswered,
// without an answer carried over.
TEST_F(CatalogueTest, AnAnswerOpensOrClosesTheQuestionItRequires) {
  Catalogue catalogue;
  catalogue.Answer(1, 2);
  EXPECT_TRUE(catalogue.State(2).notNeeded);
  catalogue.Answer(1, 1);
  EXPECT_FALSE(catalogue.State(2).notNeeded);
  EXPECT_FALSE(catalogue.State(2).answered);
  catalogue.Reset();
  EXPECT_FALSE(catalogue.AnyAnswered());
}

TEST_F(CatalogueTest, TheAnswersAreWrittenToTheFileOnlyAndBackedUp) {
  Catalogue catalogue;
  catalogue.Answer(1, 2);
  catalogue.Answer(6, 2);
  ErrorState error;
  catalogue.Evaluate(log_, error);
  // The file gets a heading with a 78-character rule, one line per failure, then a backup section
  // with each answer followed by a blank line. K2050 is the code left in the error state.
  const std::string separator(78, '=');
  EXPECT_EQ(Written(),
            "\n                Fragen\n" + separator +
                "\n"
                "Fehler : T1100: Verbindungsprüfung zwischen PC und Internetzugang (Breitband PoP) gescheitert. Orvel "
                "Anschluss war bereits funktionsfähig.\n"
                "Fehler : K2050: PC ist nicht direkt mit dem Orvel Modem verbunden.\n"
                "--\n                Fragen & Antworten (Sicherung)\n" +
                separator +
                "\n"
                "Q01    :        Konnten Sie über diesen Orvel Anschluss schon jemals eine Internetverbindung "
                "herstellen?=Ja, Orvel hat bereits funktioniert\n\n"
                "Q06    :        Ist dieser PC direkt mit dem Orvel Modem verbunden?=Nein\n\n");
  EXPECT_TRUE(shown_.empty()) << "the catalogue's lines belong to the file";
  EXPECT_EQ(error.Code(), "K2050");
}

// The answer lines go to questions 1 to 6 in order. A line may be a label matched regardless of
// case, a number, or a dd.mm.yyyy date. An empty line leaves its question open, as question 5
// shows.
TEST_F(CatalogueTest, AnswersFileLinesAreNumbersLabelsOrTheDate) {
  const std::vector<std::string> good = {"nein, erstmalige inbetriebnahme", "01.03.2024", "2", "Keine Angabe", "",
                                         "Ja"};
  EXPECT_EQ(CheckCatalogueAnswers(good), "");
  Catalogue catalogue;
  ApplyCatalogueAnswers(good, catalogue, Day(15));
  EXPECT_EQ(catalogue.State(1).answer, 1);
  EXPECT_EQ(catalogue.State(2).text, "01.03.2024");
  EXPECT_EQ(catalogue.State(2).answer, 1);
  EXPECT_EQ(catalogue.State(3).answer, 2);
  EXPECT_EQ(catalogue.State(4).answer, 3);
  EXPECT_FALSE(catalogue.State(5).answered);
  EXPECT_EQ(catalogue.State(6).answer, 1);

  // Refused lines: an unknown word, an impossible day, a date without a year, number 4 for
  // question 3, and a label with extra words.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"vielleicht"}, {"1", "31.02.2024"},
                                               {"1", "1.3."}, {"", "", "4"}, {"", "", "", "", "", "Nein bitte"}})
    EXPECT_NE(CheckCatalogueAnswers(bad).find("der Antwortdatei passt nicht zur Frage"), std::string::npos)
        << bad.back();
  // A missing answers file is reported through a non-empty error.
  EXPECT_NE(ReadCatalogueAnswers("/gibt/es/nicht").error, "");
}

}  // namespace
}  // namespace ratimo::check
