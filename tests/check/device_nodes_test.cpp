// Device problems from fixture sysfs trees, and the messages steps 1 and 5 make of them.
#include <gtest/gtest.h>

#include <fstream>

#include "check/core/device_nodes.h"
#include "tests/check/recording_report.h"
#include "tests/check/adapter_rows.h"
#include "tests/registry/temp_dir.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a fixture file can sit at any depth of a fresh temporary
// tree, and ends the text with a newline as sysfs attribute files do.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

// Lays out one PCI function under bus/pci/devices/<slot> with vendor 0x8086 and device 0x100e,
// which are the numbers the expected "8086:100e" text is built from; a "driver" subfolder is made
// only when `driver` is set.
void PciDevice(const fs::path& sys, const std::string& slot, const std::string& cls, bool driver) {
  const fs::path device = sys / "bus/pci/devices" / slot;
  Write(device / "class", cls);
  Write(device / "vendor", "0x8086");
  Write(device / "device", "0x100e");
  if (driver) fs::create_directories(device / "driver");
}

// Network interfaces are judged by the up bit (0x1) of their flags, and PCI functions of the
// network class 0x0200xx by whether a driver folder exists; the expected list also fixes the order
// of the problems.
TEST(DeviceNodes, DownInterfacesAndEthernetCardsWithoutADriverAreProblems) {
  TempDir dir;
  const fs::path sys = dir.Path();
  // 0x9 has the up bit set, so lo is not reported.
  Write(sys / "class/net/lo/flags", "0x9");
  Write(sys / "class/net/eth0/flags", "0x1003");
  // 0x1002 lacks the up bit, so wlan0 and eth1 come out as kDisabled, under their interface name.
  Write(sys / "class/net/wlan0/flags", "0x1002");
  Write(sys / "class/net/eth1/flags", "0x1002");
  // Flags that cannot be parsed give no problem at all, rather than a failure of the whole read.
  Write(sys / "class/net/broken/flags", "garbage");
  PciDevice(sys, "0000:00:03.0", "0x020000", true);
  // A network-class function without a driver has no interface name, so its entry has an empty
  // first field and a name made of vendor, device and slot.
  PciDevice(sys, "0000:00:04.0", "0x020000", false);
  PciDevice(sys, "0000:00:05.0", "0x030000", false);  // a display controller is no concern here
  const std::vector<DeviceNode> expected{
      {"eth1", "eth1", device_problem::kDisabled},
      {"wlan0", "wlan0", device_problem::kDisabled},
      {"", "Ethernet-Controller 8086:100e (PCI 0000:00:04.0)", device_problem::kDriverNotInstalled},
  };
  EXPECT_EQ(ReadDeviceProblems(sys), expected);
  // A sysfs root that does not exist reads as no problems.
  EXPECT_TRUE(ReadDeviceProblems(sys / "missing").empty());
}

// Several problem numbers share a message (22, 29 and 32), and any number without its own text
// falls back to "Unbekannter Fehler" with the number appended.
TEST(DeviceNodes, EveryProblemNumberHasItsMessage) {
  const std::pair<int, const char*> cases[] = {
      {1, "Karte hat keine Konfiguration!"},
      {2, "Der Gerätelader meldet Fehler beim Laden eines Treibers der Karte!"},
      {10, "Karte -> Gerät ist nicht vorhanden, funktioniert nicht richtig oder es sind nicht alle Treiber installiert!"},
      {22, "Karte wurde im Gerätemanager deaktiviert!"},
      {29, "Karte wurde im Gerätemanager deaktiviert!"},
      {32, "Karte wurde im Gerätemanager deaktiviert!"},
      {24, "Karte: Das Gerät ist nicht vorhanden! "},
      {27, "Keine gültige Konfiguration der Karte!"},
      {28, "Karte: Installation fehlgeschlagen!"},
      {31, "Karte -> die erforderlichen Treiber können nicht geladen werden!"},
      {33, "Karte: Address-Konvertierung fehlgeschlagen!"},
      {99, "Karte: Unbekannter Fehler 99!"},
  };
  // The device name is put in front of every message; the text for 24 keeps its trailing space, so
  // the comparison is exact.
  for (const auto& [problem, text] : cases) EXPECT_EQ(DeviceProblemText(problem, "Karte"), text) << problem;
}

// Nodes are matched to table rows by interface name: step 1 reports network adapters and PCI
// functions without an interface, step 5 only the row whose node is dsl0, and each report uses the
// row's description where a row exists.
TEST(DeviceNodes, Step1WarnsAboutNetworkAdaptersStep5AboutDriverAdaptersOnly) {
  AdapterTable table;
  table.rows = {test::Row("eth0", "eth0", 0), test::Row("wlan0", "WLAN-Karte", 0),
                test::Row("dsl0", "Orvel PPPoE Adapter", 0, 3)};
  // 29 is a disabled device and 28 a failed installation; the unnamed PCI function also has 28.
  const std::vector<DeviceNode> nodes{{"wlan0", "wlan0", 29},
                                      {"dsl0", "dsl0", 28},
                                      {"", "Ethernet-Controller 8086:100e (PCI 0000:00:04.0)", 28}};
  test::RecordingReport step1;
  // False whenever at least one problem is reported.
  EXPECT_FALSE(CheckDeviceNodes(table, nodes, DeviceCheckStep::Adapters, step1));
  const std::vector<std::string> lines1{
      "H: Überprüfe Gerätemanagerinformationen über Hardware...",
      "W: WLAN-Karte wurde im Gerätemanager deaktiviert!",
      "W: Ethernet-Controller 8086:100e (PCI 0000:00:04.0): Installation fehlgeschlagen!"};
  EXPECT_EQ(step1.lines, lines1);
  // eth0 has no node, so its row stays untouched.
  EXPECT_FALSE(table.rows[0].Has(adapter_flags::kDriverProblem));
  EXPECT_TRUE(table.rows[1].Has(adapter_flags::kDriverProblem));
  // Only problem 29 marks the row disabled, makes its help NotReady and raises its problem count
  // to 1; dsl0's 28 sets the driver flag but not disabled.
  EXPECT_TRUE(table.rows[1].disabled);
  EXPECT_EQ(table.rows[1].help, AdapterHelp::NotReady);
  EXPECT_EQ(table.rows[1].problemCount, 1);
  EXPECT_TRUE(table.rows[2].Has(adapter_flags::kDriverProblem));
  EXPECT_FALSE(table.rows[2].disabled);

  test::RecordingReport step5;
  EXPECT_FALSE(CheckDeviceNodes(table, nodes, DeviceCheckStep::DialUpDevices, step5));
  // Step 5 writes no heading line, only the warning for the PPPoE adapter.
  EXPECT_EQ(step5.lines, std::vector<std::string>{"W: Orvel PPPoE Adapter: Installation fehlgeschlagen!"});

  test::RecordingReport clean;
  // No nodes: the step passes and writes nothing.
  EXPECT_TRUE(CheckDeviceNodes(table, {}, DeviceCheckStep::DialUpDevices, clean));
  EXPECT_TRUE(clean.lines.empty());
}

}  // namespace
}  // namespace ratimo::check
