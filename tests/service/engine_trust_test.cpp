// The service runs the engine's code as root: the registry's library path is followed only to
// a file that root alone can change, in a folder that root alone can change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/registry_keys.h"
#include "platform/inproc/inproc_server.h"
#include "platform/registry/reg_script.h"
#include "tests/service/service_test_support.h"

namespace ratimo::test {
namespace {

// The CLSID that the scratch registry maps the engine ProgID to.
constexpr const char* kClsid = "{0000EEEE-0000-0000-0000-000000000000}";
constexpr uid_t kNobody = 65534;

// fileMode and folderMode go through chmod, and fileOwner through chown with group 0. refusal is a
// fragment the error text must hold.
struct Case {
  const char* what;
  mode_t fileMode;
  mode_t folderMode;
  uid_t fileOwner;
  bool throughLink;  // the registry names a link in a safe folder that leads to the file
  const char* refusal;  // empty: the library loads
};

// Lets gtest print a failing case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class EngineTrust : public ::testing::TestWithParam<Case> {};

// Copies the fake engine into place/lib, sets owner and modes, and optionally names it through a
// link in the other folder. It then registers ProgID → CLSID → InprocServer32 and loads by ProgID.
TEST_P(EngineTrust, LoadsOnlyWhatRootAloneCanChange) {
  const Case& c = GetParam();
  TempFolder machine;
  TempFolder place;
  const auto folder = place.path() / "lib";
  const auto library = folder / "libvrx.so";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(FAKE_ENGINE_LIBRARY, library);
  ASSERT_EQ(chown(library.c_str(), c.fileOwner, 0), 0);
  ASSERT_EQ(chmod(library.c_str(), c.fileMode), 0);
  ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
  auto named = library;
  // The link itself sits in a folder nobody else can write. The last case's refusal names
  // libvrx.so, so the file the link leads to is what gets checked.
  if (c.throughLink) {
    named = machine.path() / "libvrx-link.so";
    std::filesystem::create_symlink(library, named);
  }
  auto registry = OpenRegistry(machine);
  const RegSzEntry entries[] = {{std::string(keys::kEngineProgId) + "\\CLSID", "", kClsid},
                                {std::string("CLSID\\") + kClsid + "\\InprocServer32", "", named.string()}};
  ASSERT_EQ(registry->Transact(RegRoot::HKCR, [&](RegWriter& w) { return WriteSzEntries(w, RegRoot::HKCR, entries); }),
            REG_OK);

  HRESULT hr = S_OK;
  std::string error;
  auto server = InProcServer::Load(*registry, keys::kEngineProgId, hr, error);
  if (std::string(c.refusal).empty()) {
    EXPECT_TRUE(server) << error;
    EXPECT_EQ(hr, S_OK);
    return;
  }
  EXPECT_FALSE(server);
  EXPECT_EQ(hr, E_ACCESSDENIED);
  // Every refusal holds this common phrase besides its case's own fragment.
  EXPECT_NE(error.find("wird nicht geladen"), std::string::npos) << error;
  EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
}

// A sticky world-writable folder is still refused, even though its sticky bit is set.
INSTANTIATE_TEST_SUITE_P(
    Modes, EngineTrust,
    ::testing::Values(Case{"RootsAlone", 0755, 0755, 0, false, ""},
                      Case{"GroupWritableFile", 0775, 0755, 0, false, "ist für andere Benutzer als root beschreibbar"},
                      Case{"WorldWritableFile", 0757, 0755, 0, false, "ist für andere Benutzer als root beschreibbar"},
                      Case{"GroupWritableFolder", 0755, 0775, 0, false, "lib\" ist für andere Benutzer"},
                      Case{"StickyWorldWritableFolder", 0755, 01777, 0, false, "lib\" ist für andere Benutzer"},
                      Case{"FileOfAnotherAccount", 0755, 0755, kNobody, false, "gehört nicht root"},
                      Case{"LinkToAWritableFile", 0777, 0755, 0, true, "libvrx.so\" ist für andere Benutzer"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ratimo::test
