// vrxinst installs the staged suite into a machine root of the test's own, and the installation
// works with the real peers: systemd's checker, a private bus that activates the installed
// service, the capability the probe tools get, the desktop's entry checker, the manual.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "setup/core/file_tree.h"
#include "tests/setup/install_fixture.h"

namespace ratimo::setup::test {
namespace {

namespace fs = std::filesystem;

using Install = InstallTest;

TEST_F(Install, TheInstalledSuiteWorksWithItsPeers) {
  const auto installed = Vrxinst({"/s", "/q"});
  ASSERT_EQ(installed.status, 0) << installed.err;

  // Every staged file is in the prefix and in the manifest, with the files placed outside.
  const std::string manifest = ReadFile(this->manifest());
  for (const auto& relative : ListTree(stage())) {
    // The raw-socket programs differ only in their library path (below).
    if (relative.parent_path() != "bin" || (relative.filename() != "orvelcheck" && relative.filename() != "lineprobe")) {
      EXPECT_TRUE(ReadFile(prefix() / relative) == ReadFile(stage() / relative)) << relative;
    }
    EXPECT_NE(manifest.find("file " + (prefix() / relative).string() + "\n"), std::string::npos) << relative;
  }
  for (const char* outside : {"etc/systemd/system/vrxsvc.service", "etc/xdg/autostart/orvel-ratmon.desktop",
                              "usr/share/applications/orvel-ratmon.desktop",
                              "usr/share/dbus-1/system-services/VRXService.Ratimo.service"})
    EXPECT_NE(manifest.find("file " + (root() / outside).string() + "\n"), std::string::npos) << outside;

  const auto unit = rig::runProcess({"systemd-analyze", "verify", (root() / "etc/systemd/system/vrxsvc.service").string()});
  EXPECT_EQ(unit.status, 0) << unit.out << unit.err;
  EXPECT_NE(ReadFile(root() / "etc/systemd/system/vrxsvc.service").find("ExecStart=\"" + (prefix() / "bin/vrxsvc").string()),
            std::string::npos);

  for (const char* program : {"orvelcheck", "lineprobe"}) {
    const auto caps = rig::runProcess({"getcap", (prefix() / "bin" / program).string()});
    EXPECT_NE(caps.out.find("cap_net_raw=ep"), std::string::npos) << program << ": " << caps.out << caps.err;
  }
  EXPECT_EQ(rig::runProcess({"getcap", (prefix() / "bin/ratmon").string()}).out, "");
  // The loader ignores $ORIGIN for a program with file capabilities: their path is absolute.
  for (const char* program : {"orvelcheck", "lineprobe"})
    EXPECT_EQ(rig::runProcess({"patchelf", "--print-rpath", (prefix() / "bin" / program).string()}).out,
              (prefix() / "lib").string() + "\n");

  for (const char* entry : {"usr/share/applications/orvel-ratmon.desktop", "etc/xdg/autostart/orvel-ratmon.desktop"}) {
    const auto valid = rig::runProcess({"desktop-file-validate", (root() / entry).string()});
    EXPECT_EQ(valid.status, 0) << entry << ": " << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "") << entry;
    EXPECT_NE(ReadFile(root() / entry).find("Exec=" + (prefix() / "bin/ratmon").string() + "\n"), std::string::npos);
  }

  // The manual finds every program's page through the links in /usr/local.
  for (const char* program : {"vrxinst", "vrxsvc", "ratmon", "orvelcheck", "lineprobe", "ratimo-reg"}) {
    const auto page = rig::runProcess({"env", "MANPATH=" + (root() / "usr/local/share/man").string(), "man", "-w", program});
    EXPECT_EQ(page.out, (prefix() / "share/man/man1" / (std::string(program) + ".1")).string() + "\n") << program << page.err;
    EXPECT_EQ(fs::read_symlink(root() / "usr/local/bin" / program), prefix() / "bin" / program);
  }

  // The registry knows the installation and the engine.
  EXPECT_NE(Reg({"query", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo", "/v", "AppPath"}).out.find(prefix().string()),
            std::string::npos);
  EXPECT_NE(Reg({"query", "HKCR\\CLSID\\{0B0DAEA5-72A9-479F-9FC0-FA0A57DEF3C8}\\InprocServer32"}).out.find(
                (prefix() / "lib/libvrx.so").string()),
            std::string::npos);

  // A private bus activates the installed service, which loads the installed engine.
  const std::string bus = rig().bus("bus", root() / "usr/share/dbus-1/system-services");
  const auto rate = rig::runProcess({"busctl", "--address=" + bus, "call", "VRXService.Ratimo", "/VRXService/Ratimo",
                                     "VRXService.IRatimo", "get_RxBitrate"});
  EXPECT_EQ(rate.status, 0) << rate.err;
  EXPECT_EQ(rate.out.rfind("ii 0 ", 0), 0u) << rate.out;
  const auto owner = rig::runProcess({"busctl", "--address=" + bus, "call", "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", "VRXService.Ratimo"});
  ASSERT_EQ(owner.out.rfind("u ", 0), 0u) << owner.out << owner.err;
  const std::string pid = owner.out.substr(2, owner.out.size() - 3);
  EXPECT_EQ(fs::read_symlink("/proc/" + pid + "/exe"), prefix() / "bin/vrxsvc");
}

// A user runs the wizard without root: the installed program's capability is all it needs.
TEST_F(Install, TheInstalledWizardRunsAsNobodyWithOnlyItsCapability) {
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  auto near = rig().netns("near");
  auto far = rig().netns("far");
  rig().veth(near, "eth0", far, "eth0");
  ASSERT_EQ(std::system(("ip -n " + near.name() + " link set dev eth0 alias 'Orvel DSL Adapter'").c_str()), 0);
  rig().concentrator("ac", far, "eth0", {"--ac", "RigAC", "--service", "Test"});
  // The user's own files need a root the user may write.
  const fs::path userRoot = root().parent_path() / "user";
  fs::create_directories(userRoot);
  fs::permissions(userRoot, fs::perms::all);
  const auto run = rig::runProcess({"ip", "netns", "exec", near.name(), "env", "RATIMO_ROOT=" + userRoot.string(),
                                    "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all",
                                    (prefix() / "bin/orvelcheck").string(), "--batch", "/s"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("OK     : T1011: Breitband-PoP \"RigAC\" anwortet mit Service \"Test\" (PADO)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Ergebnis: Test bestanden"), std::string::npos) << run.out;
}

TEST_F(Install, ASecondInstallationIsAnUpdateThatKeepsSettingsAndTheVolumeLog) {
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  const std::string settings = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings";
  ASSERT_EQ(Reg({"add", settings, "/v", "Mode", "/t", "REG_DWORD", "/d", "2", "/f"}).status, 0);
  ASSERT_EQ(Reg({"add", settings, "/v", "Service", "/d", "eth7", "/f"}).status, 0);
  const fs::path volumeLog = root() / "var/lib/ratimo/Orvel Ratimo/Ratmon.dat";
  fs::create_directories(volumeLog.parent_path());
  const std::string records("\x02\x00\x00\x00records of two connections", 30);
  std::ofstream(volumeLog, std::ios::binary) << records;
  const std::string before = Reg({"export", settings}).out;

  // The new version changes one page and drops another.
  std::ofstream(stage() / "share/man/man1/ratmon.1", std::ios::app) << ".\\\" neu\n";
  fs::remove(stage() / "share/man/man1/lineprobe.1");
  // The package asks for a quiet run through `Silent`; the completion deletes it.
  ASSERT_EQ(Reg({"add", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo", "/v", "Silent", "/d", "1", "/f"}).status, 0);
  const auto updated = Vrxinst({"/n"});
  ASSERT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.out.find("[j/n]"), std::string::npos) << updated.out;
  EXPECT_NE(Reg({"query", "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo", "/v", "Silent"}).status, 0);

  EXPECT_EQ(Reg({"export", settings}).out, before);
  EXPECT_EQ(ReadFile(volumeLog), records);
  EXPECT_EQ(ReadFile(prefix() / "share/man/man1/ratmon.1"), ReadFile(stage() / "share/man/man1/ratmon.1"));
  EXPECT_FALSE(fs::exists(prefix() / "share/man/man1/lineprobe.1"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "usr/local/share/man/man1/lineprobe.1")));
  const std::string manifest = ReadFile(this->manifest());
  EXPECT_EQ(manifest.find("lineprobe.1"), std::string::npos);
  // The folders the first installation made are still known as made by it.
  EXPECT_NE(manifest.find("dir " + (root() / "opt").string() + "\n"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("store " + (root() / "var/lib/ratimo/registry.db").string() + "\n"), std::string::npos);
  EXPECT_NE(rig::runProcess({"getcap", (prefix() / "bin/orvelcheck").string()}).out.find("cap_net_raw=ep"), std::string::npos);
}

// Uninstall takes away what the installation placed and made, and nothing of what was there:
// on an empty root, and on one whose shared folders hold other files and a program of the same
// name.
TEST_F(Install, UninstallLeavesTheRootAsItWas) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared folders" : "empty root");
    if (shared) {
      for (const char* folder : {"usr/local/bin", "usr/share/applications", "etc/xdg/autostart", "opt"})
        fs::create_directories(root() / folder);
      std::ofstream(root() / "usr/local/bin/ratmon") << "#!/bin/sh\necho anderes ratmon\n";
      std::ofstream(root() / "etc/xdg/autostart/other.desktop") << "[Desktop Entry]\n";
    }
    const std::string before = Listing();
    const auto installed = Vrxinst({"/s", "/q"});
    ASSERT_EQ(installed.status, 0) << installed.err;
    if (shared) {
      EXPECT_NE(installed.out.find("\"" + (root() / "usr/local/bin/ratmon").string() +
                                   "\" gehört nicht zu Orvel Ratimo und bleibt unverändert."),
                std::string::npos)
          << installed.out;
    }
    // Files the user put into the installation's folders look like what a removal by pattern
    // would take (*.DAT, *.HTM); they stay, and so do the folders that hold them.
    const fs::path own[] = {prefix() / "Ratmon.DAT", prefix() / "share/Seite.HTM"};
    if (shared)
      for (const auto& file : own) std::ofstream(file) << "meins\n";
    const auto removed = Vrxinst({"/u", "/q"}, "", true);
    EXPECT_EQ(removed.status, 0) << removed.err;
    if (shared) {
      for (const auto& file : own) EXPECT_EQ(ReadFile(file), "meins\n") << file;
      EXPECT_FALSE(fs::exists(prefix() / "bin"));
      fs::remove_all(root() / "opt/orvel-ratimo");
    }
    EXPECT_EQ(Listing(), before);
  }
}

// The user interface still running from the installation is closed before its files go.
TEST_F(Install, UninstallClosesTheRunningUserInterface) {
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  rig().call({"spawn", "ratmon", "-", (prefix() / "bin/ratmon").string(), "--console"});
  const std::string pid = rig().call({"pid", "ratmon"});
  const fs::path process = "/proc/" + pid.substr(0, pid.find_last_not_of("\n") + 1);
  ASSERT_TRUE(waitFor([&] {
    std::error_code ec;
    return fs::read_symlink(process / "exe", ec) == prefix() / "bin/ratmon";
  }, "ratmon running"));
  const auto removed = Vrxinst({"/u", "/q"}, "", true);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_TRUE(waitFor([&] { return !fs::exists(process / "exe"); }, "ratmon closed"));
  EXPECT_FALSE(fs::exists(prefix() / "bin"));
}

// "/p": the version check against the installed build, then the questions for the folder and
// the access, whose answers land in `AppPath` and `Config` with its stamp counting up.
TEST_F(Install, PreparationChecksTheVersionAndWritesTheAnswers) {
  const std::string main = "HKLM\\SOFTWARE\\Kestrona\\Orvel Ratimo";
  auto value = [&](const char* name) {
    const auto out = Reg({"query", main, "/v", name}).out;
    const auto at = out.find(name);
    return at == std::string::npos ? std::string("-") : out.substr(out.find_last_of(' ', out.size() - 2) + 1);
  };
  // Fresh: the folder asked (Enter keeps the default), Orvel Business on several PCs with a
  // router, symmetric.
  const auto prepared = Vrxinst({"/p"}, "j\n\n1\n2\nj\n");
  EXPECT_EQ(prepared.status, 0) << prepared.out << prepared.err;
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  EXPECT_EQ(value("SetupOk"), "1\n");
  EXPECT_EQ(value("AppPath"), prefix().string() + "\n");
  EXPECT_EQ(value("Config"), "0x11102\n");
  // Satellite: a single PC whatever was answered before; the stamp counts on.
  EXPECT_EQ(Vrxinst({"/p0,1"}, "j\n2\n", true).status, 0);
  EXPECT_EQ(value("Config"), "0x20200\n");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"/p8,9"}, "Die für dieses Update notwendige Orvel Ratimo Version build 8 ist nicht installiert."},
      {{"/p0,0", "/q"}, "Der Orvel Ratimo Version 0.1 Build 1 ist bereits installiert."},
  };
  for (const auto& c : refused) {
    const auto run = Vrxinst(c.args, "", true);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(value("SetupOk"), "-") << "deleted when the preparation ends early";
  }
}

// A list of installed files that was changed or comes from elsewhere says nothing to rely on:
// neither uninstall nor an update deletes or overwrites anything then.
TEST_F(Install, ADamagedOrForeignManifestIsRefusedAndNothingIsDeleted) {
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  std::ofstream(root() / "etc/keep.conf") << "bleibt\n";
  const std::string good = ReadFile(manifest());
  auto sealed = [&](std::string body) {
    // What the writer appends: the checksum of the body, as vrxinst seals its own list.
    std::string text = body.substr(0, body.rfind("sha256 "));
    std::ofstream(root() / "probe-body") << text;
    const auto sum = rig::runProcess({"sha256sum", (root() / "probe-body").string()});
    fs::remove(root() / "probe-body");
    return text + "sha256 " + sum.out.substr(0, 64) + "\n";
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string libvrx = (prefix() / "lib/libvrx.so").string();
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"a changed byte", replaced("libvrx.so", "libvrz.so"), "ist beschädigt (Prüfsumme stimmt nicht)"},
      {"cut short", good.substr(0, good.size() / 3), "ist beschädigt"},
      {"another program's list", "Liste 1\nfile " + libvrx + "\n", "gehört nicht zu dieser Installation"},
      {"another prefix", sealed(replaced("prefix " + prefix().string(), "prefix " + (root() / "opt/x").string())),
       "gehört nicht zu dieser Installation"},
      {"a file outside", sealed(replaced("file " + libvrx, "file " + (root() / "etc/keep.conf").string())),
       "gehört nicht zu dieser Installation"},
  };
  const std::string registry = Reg({"export", "HKLM"}).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(manifest(), std::ios::binary | std::ios::trunc) << c.text;
    const std::string before = Listing();
    for (const auto& args : {std::vector<std::string>{"/u", "/q"}, {"/s", "/q"}}) {
      const auto run = Vrxinst(args, "", true);
      EXPECT_EQ(run.status, 1) << args[0];
      EXPECT_NE(run.err.find("Die Liste der installierten Dateien \"" + manifest().string() + "\""), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("Es wurde nichts entfernt"), std::string::npos) << run.err;
      EXPECT_EQ(Listing(), before) << args[0];
      EXPECT_EQ(Reg({"export", "HKLM"}).out, registry) << args[0];
    }
  }
  // With its own list back, uninstall works.
  std::ofstream(manifest(), std::ios::binary | std::ios::trunc) << good;
  EXPECT_EQ(Vrxinst({"/u", "/q"}, "", true).status, 0);
  EXPECT_FALSE(fs::exists(prefix()));
  EXPECT_EQ(ReadFile(root() / "etc/keep.conf"), "bleibt\n");
}

TEST_F(Install, TheCommandLineSaysWhatItCannotDo) {
  struct Case {
    std::vector<std::string> args;
    std::string lang;
    int status;
    std::string says;
  } cases[] = {
      {{}, "de_DE.UTF-8", 0, "Aufruf zur Deinstallation: \"VRXInst /u\""},
      {{}, "en_US.UTF-8", 0, "Call for deinstallation: \"VRXInst /u /i\""},
      {{"/u", "/s"}, "de_DE.UTF-8", 2, "Die Deinstallation (/u) lässt sich nicht mit /s oder /n verbinden."},
      {{"-U/n", "/q"}, "en_GB.UTF-8", 2, "Uninstalling (/u) cannot be combined with /s or /n."},
  };
  for (const auto& c : cases) {
    setenv("LANG", c.lang.c_str(), 1);
    const auto run = Vrxinst(c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args);
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
  }
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(Listing(), "") << "nothing was installed";
  // Only root may install.
  ::chmod(root().parent_path().c_str(), 0755);
  const auto user = rig::runProcess({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     (stage() / "bin/vrxinst").string(), "/s", "/q"});
  EXPECT_EQ(user.status, 2);
  EXPECT_NE(user.err.find("Für die (De)Installation müssen Sie Administratorrechte besitzen."), std::string::npos) << user.err;
  // Uninstall answered No changes nothing.
  ASSERT_EQ(Vrxinst({"/s", "/q"}).status, 0);
  const std::string installed = Listing();
  const auto declined = Vrxinst({"/u"}, "n\n", true);
  EXPECT_EQ(declined.status, 0);
  EXPECT_NE(declined.out.find("Möchten Sie wirklich \"Orvel Ratimo\" deinstallieren? [j/n]"), std::string::npos)
      << declined.out;
  EXPECT_EQ(Listing(), installed);
}

}  // namespace
}  // namespace ratimo::setup::test
