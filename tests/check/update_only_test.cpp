// The update-only run ("orvelcheck --batch /u") against lighttpd with the tests' own update
// service (a CGI program that computes the description's checksum and the program's digest
// with Python's zlib and hashlib): the program is opened only when its digest matches, whatever
// the server's description says about names and sizes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "common/registry_keys.h"
#include "platform/registry/registry.h"
#include "tests/check/batch_process.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

class UpdateOnly : public rig::RigTest {
 protected:
  void SetUp() override {
    rig::RigTest::SetUp();
    fs::remove_all(root());
    fs::remove_all(outputDir() / "www");
    fs::remove(Opened());
    lan_ = std::make_unique<rig::Netns>(rig().netns("lan"));
    server_ = std::make_unique<rig::Netns>(rig().netns("srv"));
    rig().veth(*lan_, "eth0", *server_, "eth0");
    rig().address(*server_, "eth0", "10.77.0.1/24");
    rig().address(*lan_, "eth0", "10.77.0.2/24");
    fs::create_directories(outputDir() / "www");
    fs::copy_file(fs::path(CHECK_DATA) / "update_service.cgi", outputDir() / "www/upd.cgi");
    rig().dnsHttp("web", *server_, "10.77.0.1", outputDir() / "www", {});
    // The desktop's opener notes what it was given.
    fs::create_directories(outputDir() / "bin");
    std::ofstream(outputDir() / "bin/xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << Opened().string() << "'\n";
    fs::permissions(outputDir() / "bin/xdg-open", fs::perms::owner_all);
    setenv("PATH", ((outputDir() / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("RATIMO_ROOT", root().c_str(), 1);
    auto registry = Registry::OpenDefault();
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, "UpdateUrl",
                                 RegValue::Sz("http://10.77.0.1/upd.cgi/zqupdate.ini")),
              REG_OK);
    ASSERT_EQ(registry->SetValue(RegRoot::HKLM, keys::kMain, "Build", RegValue::Dword(57)), REG_OK);
  }

  fs::path root() const { return outputDir() / "root"; }
  fs::path Downloads() const { return root() / "home/root/.cache/ratimo/downloads"; }
  fs::path Opened() const { return outputDir() / "opened.txt"; }

  // The update server's scenario, and its description where the user interface leaves it.
  void Serve(const std::string& scenario) {
    std::ofstream(outputDir() / "www/scenario") << scenario;
    fs::create_directories(Downloads());
    const auto fetched = rig::runProcess({"ip", "netns", "exec", lan_->name(), "curl", "-sf", "-o",
                                          (Downloads() / "zqupdate.ini").string(),
                                          "http://10.77.0.1/upd.cgi/zqupdate.ini"});
    ASSERT_EQ(fetched.status, 0) << fetched.err;
  }

  std::vector<std::string> OpenedFiles() const {
    std::ifstream in(Opened());
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) files.push_back(line);
    return files;
  }

  std::unique_ptr<rig::Netns> lan_, server_;
};

std::string Md5sum(const fs::path& file) {
  const auto run = rig::runProcess({"md5sum", file.string()});
  return run.out.substr(0, 32);
}

TEST_F(UpdateOnly, TheProgramRunsOnlyWithItsDigest) {
  const struct Case {
    const char* what;
    std::string scenario;
    int status;
    std::string line;  // a line of the output that says how it ended
    bool opened;
  } cases[] = {
      // Larger than one read and one packet: read to its end.
      {"good", "build=58\nname=ratimo58.run\nsize=300000\ndigest=good\n", 0,
       "300 von 6000 KByte heruntergeladen", true},
      {"wrong digest", "build=58\nname=ratimo58.run\nsize=1000\ndigest=bad\n", 1,
       "ratimo58.run\" wurde fehlerhaft übertragen (falscher MD5 Hashwert).", false},
      // No digest, no run.
      {"no digest", "build=58\nname=ratimo58.run\nsize=1000\ndigest=none\n", 1,
       "ratimo58.run\" nennen die Updateinformationen keinen MD5 Hashwert, das Update wird nicht ausgeführt.", false},
      {"damaged description", "build=58\nname=ratimo58.run\nsize=1000\ndigest=good\nchecksum=bad\n", 1,
       "zqupdate.ini\" mit den Updateinformationen wurde fehlerhaft übertragen, bitte wiederholen Sie diesen "
       "Testschritt.",
       false},
      {"same build", "build=57\nname=ratimo58.run\nsize=1000\ndigest=good\n", 0,
       "Sie verfügen bereits über die aktuelle Version.", false},
      // A name that would lead out of the download folder is no name.
      {"path as name", "build=58\nname=../../../.profile\nsize=1000\ndigest=good\n", 1,
       "Fehlende Updateinformationen für build 57, das Update wird nicht ausgeführt!", false},
      {"missing on the server", "build=58\nname=fehlt.run\nsize=1000\ndigest=good\nmissing=fehlt.run\n", 1,
       "fehlt.run\" ist fehlgeschlagen!", false},
      // Sizes of 0 and over 21 MB announced: counted without a division by zero or an overflow.
      {"size 0", "build=58\nname=null.run\nsize=5000\ndigest=good\nfilesize=0\n", 0,
       "5 von 6000 KByte heruntergeladen", true},
      {"size over 21 MB", "build=58\nname=gross.run\nsize=50000\ndigest=good\nfilesize=30000000\n", 0,
       "50 von 30000 KByte heruntergeladen", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Opened());
    Serve(c.scenario);
    const auto run = test::RunBatchProcess(*lan_, root(), {"/u"});
    EXPECT_EQ(run.status, c.status) << run.err << (run.lines.empty() ? std::string() : run.lines.front());
    EXPECT_TRUE(run.Has(c.line)) << c.line;
    EXPECT_FALSE(fs::exists(Downloads() / "zqupdate.ini")) << "the description is used up";
    const auto opened = OpenedFiles();
    EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
    if (c.opened && !opened.empty()) {
      // The file as the server computed its digest, byte for byte.
      const std::string name = fs::path(opened[0]).filename();
      EXPECT_EQ(fs::path(opened[0]).parent_path(), Downloads());
      const auto served = rig::runProcess({"ip", "netns", "exec", lan_->name(), "curl", "-sf",
                                           "http://10.77.0.1/upd.cgi/" + name});
      std::ofstream(outputDir() / "served.bin", std::ios::binary) << served.out;
      EXPECT_EQ(Md5sum(opened[0]), Md5sum(outputDir() / "served.bin"));
      EXPECT_TRUE(run.Has("Schnellere Anzeige")) << "the release notes";
    } else {
      EXPECT_FALSE(fs::exists(Downloads() / "ratimo58.run")) << "a refused download is deleted";
    }
  }
  EXPECT_FALSE(fs::exists(root() / "home/.profile"));
  EXPECT_FALSE(fs::exists(root() / "home/root/.profile"));
}

TEST_F(UpdateOnly, WithoutADescriptionNothingIsFetched) {
  const auto run = test::RunBatchProcess(*lan_, root(), {"/u"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.Has("zqupdate.ini\" mit den Updateinformationen wurde nicht gefunden.")) << run.err;
}

}  // namespace
}  // namespace ratimo::check
