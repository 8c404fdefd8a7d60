// The update description's download against lighttpd on loopback: whole bodies however they
// arrive, the server's failures with their text, and the file the wizard's update run reads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <fstream>

#include "platform/atomic_file.h"
#include "tests/rig/rig.h"
#include "tests/rig/rig_fixture.h"
#include "tests/ui/update_server.h"
#include "ui/core/update_check.h"
#include "ui/update_download.h"

namespace ratimo::ui {
namespace {

// Creates one QCoreApplication per process, as the download runs on Qt's event loop. argc and argv
// are static because the application keeps referring to them after SetUp returns.
class UpdateDownloadTest : public rig::RigTest {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "update_download_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // Runs one download to the end. The completion callback stores the result and quits the local
  // loop that exec() is spinning. The loop lives on this frame, so the callback must have run
  // before Download returns.
  UpdateDownloadResult Download(UpdateDownload& download, const std::string& address, const std::filesystem::path& target) {
    UpdateDownloadResult result;
    QEventLoop loop;
    EXPECT_TRUE(download.Start(address, target, [&](const UpdateDownloadResult& r) {
      result = r;
      loop.quit();
    }));
    // One at a time: a second start while this one runs is refused.
    EXPECT_FALSE(download.Start(address, target, [](const UpdateDownloadResult&) {}));
    loop.exec();
    return result;
  }
};

TEST_F(UpdateDownloadTest, BodiesAndFailuresAsTheServerSendsThem) {
  const auto docroot = outputDir() / "www";
  std::filesystem::create_directories(docroot);
  const std::string newer = test::ChecksummedDescription("[Version]\r\nBuild=121\r\n");
  const std::string equal = test::ChecksummedDescription("[Version]\r\nBuild=120\r\n");
  // Over 2 KB: the release notes make it long.
  std::string notes = "[Version]\r\nBuild=122\r\nNotes=n\r\n<n>\r\n";
  while (notes.size() < 6000) notes += "{\\rtf1 Neu in dieser Version: schneller und besser.}\r\n";
  // The notes push the body past 6000 bytes, so it cannot arrive in one small read.
  const std::string big = test::ChecksummedDescription(notes + "<\\n>\r\n");
  const std::string wrong = ";DEADBEEF\r\n\r\n[Version]\r\nBuild=121\r\n";
  for (const auto& [name, content] : {std::pair{"newer.ini", newer}, std::pair{"equal.ini", equal},
                                      std::pair{"big.ini", big}, std::pair{"wrong.ini", wrong},
                                      std::pair{"empty.ini", std::string()}})
    std::ofstream(docroot / name, std::ios::binary) << content;
  // The big description in pieces of 300 bytes with pauses between them.
  {
    // A shell CGI sends the big file in 300-byte pieces with 50 ms pauses, so the download has to
    // join many partial reads into one body.
    std::ofstream cgi(docroot / "slow.cgi");
    cgi << "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
        << "f='" << (docroot / "big.ini").string() << "'\n"
        << "size=$(wc -c < \"$f\"); at=0\n"
        << "while [ $at -lt $size ]; do dd if=\"$f\" bs=1 skip=$at count=300 2>/dev/null; at=$((at+300)); sleep 0.05; done\n";
  }
  // Starts lighttpd on loopback over the document root and returns the base address the paths are
  // appended to.
  const std::string base = test::ServeOnLoopback(rig(), outputDir(), docroot);
  const auto target = outputDir() / "cache" / "ratimo" / kUpdateFileName;

  struct Case {
    const char* path;
    bool ok;
    std::string body;          // the file written, when ok
    bool newer;                // against build 120
    std::string errorContains;
  };
  // A wrong checksum still downloads successfully, since content is judged later by
  // EvaluateUpdate. A 404 or an empty body fails with the URL and the reason in the error text.
  const Case cases[] = {
      {"newer.ini", true, newer, true, ""},
      {"equal.ini", true, equal, false, ""},
      {"big.ini", true, big, true, ""},
      {"slow.cgi", true, big, true, ""},
      {"wrong.ini", true, wrong, false, "beschädigt"},
      {"missing.ini", false, "", false, "HTTP Fehler 404, (Not Found)"},
      {"empty.ini", false, "", false, "keine Daten"},
  };
  // One UpdateDownload serves every case, so each run must leave it ready for the next Start.
  UpdateDownload download;
  for (const Case& c : cases) {
    // Removing the target first means the no-file check on failures cannot be fooled by an earlier
    // success.
    std::filesystem::remove(target);
    const std::string address = base + c.path;
    const UpdateDownloadResult result = Download(download, address, target);
    ASSERT_EQ(result.ok, c.ok) << c.path << ": " << result.error;
    if (c.ok) {
      EXPECT_EQ(result.body, c.body) << c.path;
      EXPECT_EQ(ReadWholeFile(target).bytes, c.body) << c.path;
      // The cache folder is created with owner-only permissions.
      EXPECT_EQ(std::filesystem::status(target.parent_path()).permissions(), std::filesystem::perms::owner_all);
      const UpdateFinding finding = EvaluateUpdate(result.body, 120);
      EXPECT_EQ(finding.newer, c.newer) << c.path;
      if (!c.errorContains.empty()) {
        EXPECT_NE(finding.error.find(c.errorContains), std::string::npos) << finding.error;
      }
    } else {
      EXPECT_NE(result.error.find("URL '" + address + "'"), std::string::npos) << result.error;
      EXPECT_NE(result.error.find(c.errorContains), std::string::npos) << result.error;
      EXPECT_FALSE(std::filesystem::exists(target)) << c.path;
    }
  }
}

}  // namespace
}  // namespace ratimo::ui
