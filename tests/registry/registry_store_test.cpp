// What callers see of the store: types, names, order, deletion, transactions.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "tests/registry/temp_dir.h"

namespace ratimo {
namespace {

// Root aliases. HKCR is checked below to name the same keys as HKLM\SOFTWARE\Classes.
constexpr RegRoot HKLM = RegRoot::HKLM;
constexpr RegRoot HKCU = RegRoot::HKCU;
constexpr RegRoot HKCR = RegRoot::HKCR;
// Main key path without a root, written with its canonical spelling.
constexpr const char* kMain = "SOFTWARE\\Kestrona\\Orvel Ratimo";

// Machine and user files live in separate subdirectories of a fresh temp dir. Neither exists until
// something is written.
class RegistryStore : public ::testing::Test {
 protected:
  std::filesystem::path MachineFile() const { return dir_.Path() / "machine" / "registry.db"; }
  std::filesystem::path UserFile() const { return dir_.Path() / "user" / "registry.db"; }
  // Each call returns a new Registry over the same two files, so tests can reopen them and check
  // what persisted.
  std::unique_ptr<Registry> Open() const { return Registry::Open(MachineFile(), UserFile()); }

  // The names EnumValue/EnumKey give, index by index until REG_NOT_FOUND.
  static std::vector<std::string> ValueNames(Registry& registry, RegRoot root, std::string_view key) {
    std::vector<std::string> names;
    std::string name;
    RegValue value;
    for (std::uint32_t i = 0; registry.EnumValue(root, key, i, name, value) == REG_OK; ++i) names.push_back(name);
    return names;
  }
  static std::vector<std::string> KeyNames(Registry& registry, RegRoot root, std::string_view key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; registry.EnumKey(root, key, i, name) == REG_OK; ++i) names.push_back(name);
    return names;
  }

  TempDir dir_;
};

using Strings = std::vector<std::string>;

// Every type is written in one session, including an empty string, an empty MULTI_SZ and empty
// binary data. After reopening it must read back byte for byte and through the typed accessors.
TEST_F(RegistryStore, EveryTypeSurvivesReopeningUnchanged) {
  const std::pair<const char*, RegValue> cases[] = {
      {"Empty", RegValue::Sz("")},
      {"Text", RegValue::Sz("Orvel Ratimo \xC3\x84\xC3\xB6\xC3\x9F")},
      {"Expand", RegValue::Sz("%SystemRoot%\\system32", RegType::EXPAND_SZ)},
      {"Multi", RegValue::MultiSz({"eins", "zwei", "drei"})},
      {"NoStrings", RegValue::MultiSz({})},
      {"Dword", RegValue::Dword(0xFFFFFFFF)},
      {"Qword", RegValue::Qword(0x0123456789ABCDEFull)},
      {"Binary", RegValue::Binary({0x00, 0x01, 0xFF, 0x00})},
      {"NoBytes", RegValue::Binary({})},
  };
  {
    // This registry is destroyed at the end of the scope, before the second one opens the files.
    auto registry = Open();
    for (const auto& [name, value] : cases) ASSERT_EQ(registry->SetValue(HKLM, kMain, name, value), REG_OK) << name;
  }
  auto registry = Open();
  for (const auto& [name, value] : cases) {
    RegValue read;
    ASSERT_EQ(registry->QueryValue(HKLM, kMain, name, read), REG_OK) << name;
    EXPECT_EQ(read.type, value.type) << name;
    EXPECT_EQ(read.data, value.data) << name;
  }
  EXPECT_EQ(registry->GetValue(HKLM, kMain, "Expand")->AsString(), "%SystemRoot%\\system32");
  EXPECT_EQ(registry->GetValue(HKLM, kMain, "Multi")->AsMultiSz(), (Strings{"eins", "zwei", "drei"}));
  EXPECT_EQ(registry->GetValue(HKLM, kMain, "NoStrings")->AsMultiSz(), Strings{});
  EXPECT_EQ(registry->GetValue(HKLM, kMain, "Dword")->AsDword(), 0xFFFFFFFFu);
  EXPECT_EQ(registry->GetValue(HKLM, kMain, "Qword")->AsQword(), 0x0123456789ABCDEFull);
}

// Typed accessors return nullopt on a type mismatch or malformed data. DWORD is stored
// little-endian, so 7 becomes 7,0,0,0. MULTI_SZ ends each string with NUL and adds one final NUL.
TEST(RegValueReads, TypedReadsAcceptOnlyFittingTypes) {
  EXPECT_EQ(RegValue::Dword(7).data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(RegValue::MultiSz({"a", "b"}).data, (std::vector<std::uint8_t>{'a', 0, 'b', 0, 0}));
  // AsString on a MULTI_SZ gives its first string, or an empty string when there are none.
  EXPECT_EQ(RegValue::MultiSz({"first", "second"}).AsString(), "first");
  EXPECT_EQ(RegValue::MultiSz({}).AsString(), "");
  EXPECT_EQ(RegValue::Dword(1).AsString(), std::nullopt);
  // DWORD and QWORD are not interchangeable in either direction, even when the number fits.
  EXPECT_EQ(RegValue::Qword(1).AsDword(), std::nullopt);
  EXPECT_EQ(RegValue::Dword(1).AsQword(), std::nullopt);
  EXPECT_EQ(RegValue::Sz("x").AsMultiSz(), std::nullopt);
  // A DWORD of two bytes is refused, not padded.
  EXPECT_EQ((RegValue{RegType::DWORD, {1, 2}}.AsDword()), std::nullopt);
  EXPECT_EQ((RegValue{RegType::MULTI_SZ, {'a', 0}}.AsMultiSz()), std::nullopt);  // no closing NUL
}

TEST_F(RegistryStore, NamesCompareWithoutCaseButKeepTheirFirstSpelling) {
  auto registry = Open();
  ASSERT_EQ(registry->SetValue(HKLM, kMain, "VersionString", RegValue::Sz("1.0")), REG_OK);
  ASSERT_EQ(registry->SetValue(HKLM, kMain, "Build", RegValue::Dword(1)), REG_OK);
  // Matches the first key and value despite the different case, so it replaces "1.0" instead of
  // adding a third value.
  ASSERT_EQ(registry->SetValue(HKLM, "software\\KESTRONA\\orvel ratimo", "VERSIONSTRING", RegValue::Sz("2.0")), REG_OK);

  EXPECT_EQ(registry->GetValue(HKLM, "Software\\Kestrona\\ORVEL RATIMO", "versionstring")->AsString(), "2.0");
  // Two values, spelled as first written; the later upper-case name changed only the data.
  EXPECT_EQ(ValueNames(*registry, HKLM, kMain), (Strings{"VersionString", "Build"}));
  EXPECT_EQ(KeyNames(*registry, HKLM, "software"), Strings{"Kestrona"});
  // An empty path enumerates a root's top-level keys.
  EXPECT_EQ(KeyNames(*registry, HKLM, ""), Strings{"SOFTWARE"});
  // Only ASCII letters fold: "Ä" and "ä" are two names.
  ASSERT_EQ(registry->SetValue(HKLM, kMain, "\xC3\x84", RegValue::Dword(1)), REG_OK);
  EXPECT_FALSE(registry->GetValue(HKLM, kMain, "\xC3\xA4"));
}

TEST_F(RegistryStore, DefaultValueIsTheEmptyName) {
  auto registry = Open();
  // The empty name is the default value. It is absent at first, and after being set it is
  // enumerated and deleted like any other value.
  EXPECT_EQ(registry->GetValue(HKCR, "VRX.Ratmon", ""), std::nullopt);
  ASSERT_EQ(registry->SetValue(HKCR, "VRX.Ratmon", "", RegValue::Sz("Ratmon Class")), REG_OK);
  ASSERT_EQ(registry->SetValue(HKCR, "VRX.Ratmon", "Other", RegValue::Sz("x")), REG_OK);
  EXPECT_EQ(registry->GetValue(HKCR, "VRX.Ratmon", "")->AsString(), "Ratmon Class");
  // Listed first because it was set first.
  EXPECT_EQ(ValueNames(*registry, HKCR, "VRX.Ratmon"), (Strings{"", "Other"}));
  ASSERT_EQ(registry->DeleteValue(HKCR, "VRX.Ratmon", ""), REG_OK);
  EXPECT_EQ(ValueNames(*registry, HKCR, "VRX.Ratmon"), Strings{"Other"});
}

// Enumeration follows creation order, not alphabetical order, and the order persists across
// reopening.
TEST_F(RegistryStore, EnumerationFollowsCreationOrderAcrossReopening) {
  {
    auto registry = Open();
    // Creating Order\b also creates Order itself.
    for (const char* name : {"b", "a", "C"}) ASSERT_EQ(registry->CreateKey(HKCU, std::string("Order\\") + name), REG_OK);
    for (const char* name : {"z", "y", "X"}) ASSERT_EQ(registry->SetValue(HKCU, "Order", name, RegValue::Dword(0)), REG_OK);
  }
  auto registry = Open();
  EXPECT_EQ(KeyNames(*registry, HKCU, "Order"), (Strings{"b", "a", "C"}));
  EXPECT_EQ(registry->SubKeys(HKCU, "Order"), (Strings{"b", "a", "C"}));
  EXPECT_EQ(ValueNames(*registry, HKCU, "Order"), (Strings{"z", "y", "X"}));
  std::string name;
  // Index 3 equals the count of subkeys, so it is past the end.
  EXPECT_EQ(registry->EnumKey(HKCU, "Order", 3, name), REG_NOT_FOUND);

  // Overwriting keeps the place; deleting and creating again moves to the end.
  ASSERT_EQ(registry->SetValue(HKCU, "Order", "z", RegValue::Sz("new")), REG_OK);
  ASSERT_EQ(registry->DeleteKey(HKCU, "Order\\a"), REG_OK);
  ASSERT_EQ(registry->CreateKey(HKCU, "Order\\A"), REG_OK);
  EXPECT_EQ(ValueNames(*registry, HKCU, "Order"), (Strings{"z", "y", "X"}));
  // "a" was deleted and "A" created fresh, so it moves to the end and keeps its new spelling.
  EXPECT_EQ(KeyNames(*registry, HKCU, "Order"), (Strings{"b", "C", "A"}));
}

// DeleteKey removes a key with all its descendants and their values, matching the path without
// case. Sibling keys stay.
TEST_F(RegistryStore, DeletingAKeyTakesItsWholeSubtree) {
  auto registry = Open();
  ASSERT_EQ(registry->SetValue(HKLM, "Tree\\One\\Two\\Three", "deep", RegValue::Dword(3)), REG_OK);
  ASSERT_EQ(registry->SetValue(HKLM, "Tree\\One", "mid", RegValue::Dword(1)), REG_OK);
  ASSERT_EQ(registry->SetValue(HKLM, "Tree\\Sibling", "kept", RegValue::Dword(2)), REG_OK);

  ASSERT_EQ(registry->DeleteKey(HKLM, "tree\\one"), REG_OK);
  EXPECT_FALSE(registry->KeyExists(HKLM, "Tree\\One"));
  EXPECT_FALSE(registry->KeyExists(HKLM, "Tree\\One\\Two\\Three"));
  EXPECT_TRUE(registry->GetValue(HKLM, "Tree\\Sibling", "kept"));
  // The same path made again starts empty: nothing of the old subtree comes back.
  ASSERT_EQ(registry->CreateKey(HKLM, "Tree\\One\\Two"), REG_OK);
  EXPECT_TRUE(ValueNames(*registry, HKLM, "Tree\\One").empty());
  EXPECT_TRUE(KeyNames(*registry, HKLM, "Tree\\One\\Two").empty());

  // A missing key is REG_NOT_FOUND. A root cannot be deleted, and neither can HKCR, which names
  // HKLM\SOFTWARE\Classes.
  EXPECT_EQ(registry->DeleteKey(HKLM, "Tree\\Missing"), REG_NOT_FOUND);
  EXPECT_EQ(registry->DeleteKey(HKLM, ""), REG_INVALID);
  EXPECT_EQ(registry->DeleteKey(HKCR, ""), REG_INVALID);
}

// Transact applies the callback's writes as one unit and returns the callback's status. A non-OK
// status undoes every write made in the callback.
TEST_F(RegistryStore, TransactCommitsAllOrNothing) {
  auto registry = Open();
  ASSERT_EQ(registry->SetValue(HKLM, kMain, "Kept", RegValue::Dword(1)), REG_OK);

  RegStatus failed = registry->Transact(HKLM, [](RegWriter& writer) {
    EXPECT_EQ(writer.SetValue(HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings", "Mode", RegValue::Dword(2)), REG_OK);
    EXPECT_EQ(writer.DeleteValue(HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "Kept"), REG_OK);
    // Fails because Missing does not exist, after two writes that succeeded.
    return writer.DeleteValue(HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo", "Missing");
  });
  EXPECT_EQ(failed, REG_NOT_FOUND);
  // The error text reported is that of the failing step.
  EXPECT_NE(registry->LastErrorText().find("Missing"), std::string::npos) << registry->LastErrorText();
  // Both earlier writes were undone: the Settings key does not exist and Kept is back.
  EXPECT_FALSE(registry->KeyExists(HKLM, "SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings"));
  EXPECT_TRUE(registry->GetValue(HKLM, kMain, "Kept"));

  // Reads through the registry inside the transaction see its own writes.
  RegStatus done = registry->Transact(HKCR, [&](RegWriter& writer) {
    RegStatus status = writer.SetValue(HKCR, "CLSID\\{X}", "", RegValue::Sz("Ratmon Class"));
    if (status != REG_OK) return status;
    // Returns REG_NOT_FOUND, and so rolls back, if the read did not see the write under its HKLM
    // name.
    return registry->GetValue(HKLM, "SOFTWARE\\Classes\\CLSID\\{X}", "") ? writer.DeleteValue(HKLM, kMain, "Kept")
                                                                       : REG_NOT_FOUND;
  });
  EXPECT_EQ(done, REG_OK);
  EXPECT_FALSE(registry->GetValue(HKLM, kMain, "Kept"));

  // One transaction, one file: HKCU is not in the machine file.
  EXPECT_EQ(registry->Transact(HKLM, [](RegWriter& writer) { return writer.CreateKey(HKCU, "Elsewhere"); }),
            REG_INVALID);
  EXPECT_FALSE(registry->KeyExists(HKCU, "Elsewhere"));
}

// A key written under either name is readable under the other. Listing the HKCR root follows
// creation order across both, and the user file is never touched.
TEST_F(RegistryStore, ClassesRootIsTheMachineClassesKey) {
  auto registry = Open();
  ASSERT_EQ(registry->SetValue(HKCR, "VRXService.Ratimo\\CLSID", "", RegValue::Sz("{D8}")), REG_OK);
  ASSERT_EQ(registry->SetValue(HKLM, "SOFTWARE\\Classes\\AppID\\VRX.DLL", "AppID", RegValue::Sz("{E6}")), REG_OK);

  EXPECT_EQ(registry->GetValue(HKLM, "software\\classes\\VRXService.Ratimo\\CLSID", "")->AsString(), "{D8}");
  EXPECT_EQ(registry->GetValue(HKCR, "AppID\\VRX.DLL", "AppID")->AsString(), "{E6}");
  EXPECT_EQ(KeyNames(*registry, HKCR, ""), (Strings{"VRXService.Ratimo", "AppID"}));
  EXPECT_FALSE(std::filesystem::exists(UserFile()));
}

// Every case is set under HKCU. Valid edge cases must succeed; invalid ones must return
// REG_INVALID, leave an error text, and leave no value readable.
TEST_F(RegistryStore, BadNamesAndDataAreRefusedAndWriteNothing) {
  // A 255-character component is the longest accepted; one more character is refused.
  const std::string longest(255, 'k');
  const std::string umlauts = [] {
    std::string text;
    for (int i = 0; i < 255; ++i) text += "\xC3\xA4";  // 255 characters in 510 bytes
    return text;
  }();
  struct Case {
    const char* what;
    std::string key;
    std::string name;
    RegValue value;
    RegStatus expected;
  };
  // Limits: a key component may have up to 255 characters, counted as characters, not bytes, and a
  // value name up to 16383. Components must be non-empty and contain no NUL. A 3-byte DWORD and a
  // 4-byte QWORD are refused. Strings may not contain NUL, and MULTI_SZ needs non-empty members
  // and a closing terminator. Unknown types are refused.
  const Case cases[] = {
      {"longest key name", longest, "v", RegValue::Dword(1), REG_OK},
      {"umlauts count as characters", umlauts, "v", RegValue::Dword(1), REG_OK},
      {"longest value name", "K", std::string(16383, 'v'), RegValue::Dword(1), REG_OK},
      {"key name too long", longest + "k", "v", RegValue::Dword(1), REG_INVALID},
      {"empty component", "A\\\\B", "v", RegValue::Dword(1), REG_INVALID},
      {"leading backslash", "\\A", "v", RegValue::Dword(1), REG_INVALID},
      {"trailing backslash", "A\\", "v", RegValue::Dword(1), REG_INVALID},
      {"NUL in key", std::string("A\0B", 3), "v", RegValue::Dword(1), REG_INVALID},
      {"value name too long", "K", std::string(16384, 'v'), RegValue::Dword(1), REG_INVALID},
      {"NUL in value name", "K", std::string("a\0b", 3), RegValue::Dword(1), REG_INVALID},
      {"short DWORD", "K", "v", RegValue{RegType::DWORD, {1, 2, 3}}, REG_INVALID},
      {"short QWORD", "K", "v", RegValue{RegType::QWORD, {1, 2, 3, 4}}, REG_INVALID},
      {"NUL in string", "K", "v", RegValue::Sz(std::string("a\0b", 3)), REG_INVALID},
      {"empty string in MULTI_SZ", "K", "v", RegValue::MultiSz({"a", "", "b"}), REG_INVALID},
      {"MULTI_SZ unterminated", "K", "v", RegValue{RegType::MULTI_SZ, {'a', 0}}, REG_INVALID},
      {"unknown type", "K", "v", RegValue{static_cast<RegType>(99), {}}, REG_INVALID},
  };
  auto registry = Open();
  for (const Case& c : cases) {
    EXPECT_EQ(registry->SetValue(HKCU, c.key, c.name, c.value), c.expected) << c.what;
    if (c.expected == REG_INVALID) {
      EXPECT_FALSE(registry->LastErrorText().empty()) << c.what;
      EXPECT_FALSE(registry->GetValue(HKCU, c.key, c.name)) << c.what;
    }
  }
  // The whole path is checked first, so even its valid leading component is not created.
  EXPECT_EQ(registry->CreateKey(HKCU, "Good\\\\Bad"), REG_INVALID);
  EXPECT_FALSE(registry->KeyExists(HKCU, "Good"));
  std::string name;
  // A lone backslash is an invalid path for enumeration too.
  EXPECT_EQ(registry->EnumKey(HKCU, "\\", 0, name), REG_INVALID);
}

// Lookups of missing things report REG_NOT_FOUND and create no file. A root key always exists,
// even in an empty store.
TEST_F(RegistryStore, MissingThingsAreNotFoundAndReadingCreatesNoFile) {
  auto registry = Open();
  RegValue value;
  std::string name;
  EXPECT_EQ(registry->QueryValue(HKLM, kMain, "VersionString", value), REG_NOT_FOUND);
  // An empty root has no subkey at index 0, which is a not-found result, not an error in the path.
  EXPECT_EQ(registry->EnumKey(HKLM, "", 0, name), REG_NOT_FOUND);
  EXPECT_TRUE(registry->KeyExists(HKLM, ""));
  EXPECT_FALSE(registry->KeyExists(HKCR, "CLSID"));
  EXPECT_TRUE(registry->SubKeys(HKCU, "").empty());
  // None of the calls above created either file.
  EXPECT_FALSE(std::filesystem::exists(MachineFile()));
  EXPECT_FALSE(std::filesystem::exists(UserFile()));

  // Creating the key writes the machine file; the value is still missing.
  ASSERT_EQ(registry->CreateKey(HKLM, kMain), REG_OK);
  EXPECT_EQ(registry->QueryValue(HKLM, kMain, "VersionString", value), REG_NOT_FOUND);
  // The not-found message names the missing value.
  EXPECT_NE(registry->LastErrorText().find("VersionString"), std::string::npos) << registry->LastErrorText();
  // A missing key also gives REG_NOT_FOUND when a value is queried under it.
  EXPECT_EQ(registry->QueryValue(HKLM, "SOFTWARE\\Nobody", "x", value), REG_NOT_FOUND);
  EXPECT_EQ(registry->DeleteValue(HKLM, kMain, "VersionString"), REG_NOT_FOUND);
  EXPECT_EQ(registry->EnumValue(HKLM, kMain, 0, name, value), REG_NOT_FOUND);
  EXPECT_EQ(registry->DeleteKey(HKLM, "SOFTWARE\\Nobody"), REG_NOT_FOUND);
}

}  // namespace
}  // namespace ratimo
