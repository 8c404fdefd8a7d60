// The update check's rules: which build is offered for each kind, the update program's name
// (never a path), its digest against md5sum's, and the download's progress in 64 bits.
#include <gtest/gtest.h>

#include "tests/check/described.h"

#include <cstdio>
#include <fstream>

#include "check/core/update_check.h"
#include "tests/rig/process.h"

namespace ratimo::check {
namespace {

using test::Described;

// Three sections, each with its build. Update57 names the program for installed build 57, and the
// notes block N57 comes after the sections. The other two sections name paths instead of file
// names.
const std::string kBody =
    "[Version]\nBuild=58\nUpdate57=ratimo58.run\nUpdate=ratimo.run\nNotes57=N57\n"
    "[TTVersion]\nBuild=22\nUpdate=../../.bashrc\n"
    "[VersionPlus]\nBuild=9\nUpdate=/etc/passwd\n"
    "<N57>\n{\\rtf1 Neu}\n<\\N57>\n";

TEST(UpdateCheck, EachKindComparesItsProduct) {
  const UpdateDescription description = Described(kBody);
  // Each case gives the kind, the installed builds (suite, then access program), whether an update
  // is offered and which section decides.
  const struct {
    int kind;
    InstalledBuilds builds;
    bool offered;
    const char* section;
  } cases[] = {
      {2, {57, 0}, true, "Version"},
      {2, {58, 0}, false, "Version"},
      {2, {0, 0}, false, "Version"},        // the suite is not installed
      {3, {0, 0}, true, "TTVersion"},       // 22 against the wizard's 21
      {4, {57, 8}, true, "VersionPlus"},
      {4, {57, 0}, false, "VersionPlus"},   // no access program
  };
  for (const auto& c : cases) {
    const auto offer = CheckForUpdate(description, c.kind, c.builds);
    // Kinds 2 to 4 must give an offer, even when nothing is offered; an unknown kind such as 5
    // gives none.
    ASSERT_TRUE(offer) << c.kind;
    EXPECT_EQ(offer->offered, c.offered) << c.kind << " " << c.builds.suite << " " << c.builds.accessProgram;
    EXPECT_EQ(offer->section, c.section);
  }
  EXPECT_FALSE(CheckForUpdate(description, 5, {57, 8}));
  // The notes are the text after the <N57> line up to the body's end, end marker included;
  // TTVersion names no notes for 21, so there are none.
  EXPECT_EQ(UpdateNotes(description, "Version", 57), "{\\rtf1 Neu}\n<\\N57>\n");
  EXPECT_FALSE(UpdateNotes(description, "TTVersion", 21));
}

TEST(UpdateCheck, TheProgramsNameIsAPlainFileName) {
  const UpdateDescription description = Described(kBody);
  // Update57 serves installed build 57 and any other build gets Update; the last argument is the
  // longest name allowed, and "ratimo58.run" has 12 characters, so 5 refuses it.
  EXPECT_EQ(UpdateFileName(description, "Version", 57, 47), "ratimo58.run");
  EXPECT_EQ(UpdateFileName(description, "Version", 12, 47), "ratimo.run");
  EXPECT_EQ(UpdateFileName(description, "Version", 57, 5), std::nullopt) << "longer than allowed";
  // A name from the server never leads out of the download folder.
  EXPECT_EQ(UpdateFileName(description, "TTVersion", 0, 255), std::nullopt);
  EXPECT_EQ(UpdateFileName(description, "VersionPlus", 0, 255), std::nullopt);
  // Refused are empty and dot-only names, a leading dot, either separator and control characters;
  // "a..b" passes because its dots sit inside one name.
  for (const char* name : {"", ".", "..", ".hidden", "a/b", "a\\b", "a\nb", "/abs"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  for (const char* name : {"ratimo.run", "Setup 5.02.exe", "a..b"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
}

TEST(UpdateCheck, TheDigestIsMd5sumsInUpperCase) {
  // The process id keeps the folders of parallel runs apart.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("md5-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    std::size_t size;
  } files[] = {{"leer", 0}, {"klein", 3}, {"gross", 300000}};
  for (const auto& f : files) {
    const auto path = folder / f.name;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < f.size; ++i) out.put(static_cast<char>(i * 13 + i / 7));
    out.close();
    const auto run = rig::runProcess({"md5sum", path.string()});
    ASSERT_EQ(run.status, 0);
    // md5sum prints 32 lowercase hex digits before the file name; they are upper-cased to compare
    // with FileMd5.
    std::string expected = run.out.substr(0, 32);
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FileMd5(path), expected) << f.name;
  }
  const auto digest = *FileMd5(folder / "gross");
  // gross gets its real digest (Equal) and klein 32 zeros (Different); leer has no entry
  // (NoEntry); kleiner has an entry but its file is missing (Unreadable).
  const UpdateDescription description =
      Described("[MD5HashTable]\ngross=" + digest + "\nklein=" + std::string(32, '0') + "\nkleiner=" +
                std::string(digest.size(), 'a') + "\n");
  EXPECT_EQ(CheckUpdateDigest(description, "gross", folder / "gross"), DigestCheck::Equal);
  EXPECT_EQ(CheckUpdateDigest(description, "klein", folder / "klein"), DigestCheck::Different);
  EXPECT_EQ(CheckUpdateDigest(description, "leer", folder / "leer"), DigestCheck::NoEntry);
  EXPECT_EQ(CheckUpdateDigest(description, "kleiner", folder / "fehlt"), DigestCheck::Unreadable);
  EXPECT_FALSE(FileMd5(folder / "fehlt"));
  std::filesystem::remove_all(folder);
}

TEST(UpdateCheck, ProgressIsCountedInSixtyFourBits) {
  // A size of 0, a negative one or none falls back to 6000000 bytes; 3000000000 lies beyond a
  // signed 32-bit int and is kept.
  const UpdateDescription description = Described("[FileSize]\nnull.run=0\ngross.run=3000000000\nminus.run=-5\n");
  EXPECT_EQ(ExpectedUpdateSize(description, "null.run"), 6000000u) << "a size of 0 is none";
  EXPECT_EQ(ExpectedUpdateSize(description, "minus.run"), 6000000u);
  EXPECT_EQ(ExpectedUpdateSize(description, "fehlt.run"), 6000000u);
  EXPECT_EQ(ExpectedUpdateSize(description, "gross.run"), 3000000000u);
  const struct {
    std::uint64_t received, expected;
    int percent;
    const char* text;
  } cases[] = {
      {0, 6000000, 0, "0 von 6000 KByte heruntergeladen"},
      {3000000, 6000000, 50, "3000 von 6000 KByte heruntergeladen"},
      // Over 21 MB the received bytes times 100 no longer fit 32 bits.
      {30000000, 40000000, 75, "30000 von 40000 KByte heruntergeladen"},
      {2900000000u, 3000000000u, 96, "2900000 von 3000000 KByte heruntergeladen"},
      {7000000, 6000000, 100, "7000 von 6000 KByte heruntergeladen"},  // more than announced
      {5000, 0, 0, "5 von 0 KByte heruntergeladen"},                  // nothing announced: no division
  };
  for (const auto& c : cases) {
    const DownloadProgress progress = ProgressOf(c.received, c.expected);
    EXPECT_EQ(progress.percent, c.percent) << c.received;
    EXPECT_EQ(progress.text, c.text);
  }
}

}  // namespace
}  // namespace ratimo::check
