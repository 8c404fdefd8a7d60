// The wizard against the rig: a namespace "near" whose eth0 (described as a DSL adapter) leads
// to "far", where the concentrators run.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "check/core/wizard_settings.h"
#include "common/update_description.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::check::test {

class CheckRig : public rig::RigTest {
 protected:
  void SetUp() override {
    // A machine root of this run's own: what an earlier run of the test left must not count.
    std::filesystem::remove_all(outputDir() / "root");
    near_ = std::make_unique<rig::Netns>(rig().netns("near"));
    far_ = std::make_unique<rig::Netns>(rig().netns("far"));
    rig().veth(*near_, "eth0", *far_, "eth0");
    SetAlias("Orvel DSL Adapter");
  }
  void SetAlias(const std::string& alias) {
    const std::string command = "ip -n " + near_->name() + " link set dev eth0 alias '" + alias + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The concentrator as the operator runs it for the test account: PAP and CHAP, the "Test"
  // service, the test page and the update information on its web server.
  void StartConcentrator(const std::string& password, const rig::Options& more = {}) {
    const std::filesystem::path doc = outputDir() / "www";
    std::filesystem::create_directories(doc / "test/zqupdate");
    std::ofstream(doc / "test/index.htm") << "<html><body>Orvel Funktionstest</body></html>\n";
    WriteUpdateInfo("zqupdate.ini", "[Version]\r\nBuild=1\r\n[Options]\r\nTestFlags=3\r\n");
    std::ofstream(doc / "test/zqupdate/defekt.ini", std::ios::binary)
        << "; 12345678\r\n\r\n[Version]\r\nBuild=1\r\n[Options]\r\nTestFlags=3\r\n";
    SetLineConfig("DS 2048\r\nUS 192\r\nFP true\r\n");
    const auto account = TestAccountA();
    const auto lineAccount = TestAccountB();
    rig::Options options{"--auth", "pap", "--pppd-option", "require-chap", "--account", account.user + ":" + password,
                         "--account", lineAccount.user + ":" + lineAccount.password,
                         "--service", "Test", "--service", "internet", "--host", "www.orvel.example=10.64.0.1",
                         "--docroot", doc.string()};
    options.insert(options.end(), more.begin(), more.end());
    rig().pppPeer("isp", *far_, "eth0", options);
  }

  // An update description on the concentrator's web server with a good checksum over `body`.
  void WriteUpdateInfo(const std::string& name, const std::string& body) {
    std::string covered = body;  // the checksum counts each CR LF as one LF
    for (std::size_t at; (at = covered.find("\r\n")) != std::string::npos;) covered.erase(at, 1);
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08X", UpdateChecksum(covered));
    std::ofstream(outputDir() / "www/test/zqupdate" / name, std::ios::binary) << ";" << checksum << "\r\n\r\n" << body;
  }

  // The configuration service's answer for this line.
  void SetLineConfig(const std::string& document) {
    const std::filesystem::path folder = outputDir() / "www/orvelwebservice";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "zqorvelconfiguration.aspx", std::ios::binary) << document;
  }

  std::unique_ptr<rig::Netns> near_, far_;
};

}  // namespace ratimo::check::test
