// The engine library as the service uses it: registered into the registry, found by ProgID,
// created through its class object, measuring a real interface of this machine. The test runs
// in a network namespace of its own, so the interfaces are the ones it makes.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/class_factory.h"
#include "common/network_mode.h"
#include "common/registry_keys.h"
#include "platform/inproc/inproc_server.h"
#include "platform/paths.h"
#include "platform/thread_event_loop.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;

void Shell(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class VrxLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A veth pair: frames sent to a fixed neighbour leave through vrxa0 and are counted.
    Shell("ip link set lo up && ip link add vrxa0 type veth peer name vrxb0 && "
          "ip addr add 10.77.0.1/16 dev vrxa0 && ip link set vrxa0 up && ip link set vrxb0 up && "
          "ip neigh add 10.77.9.9 lladdr 02:00:00:00:00:99 dev vrxa0");
  }

  void SetUp() override {
    registry = Registry::OpenDefault();
    using RegisterFn = HRESULT();
    void* handle = dlopen(VRX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_EQ(reinterpret_cast<RegisterFn*>(dlsym(handle, "DllRegisterServer"))(), S_OK);
    dlclose(handle);
  }

  // Runs the loop on this thread, the engine's thread, until `done` holds (looked at every
  // 50 ms); false when it did not within a long while.
  bool RunUntil(const std::function<bool()>& done) {
    bool reached = false;
    const auto check = loop.StartTimer(50ms, true, [&] {
      if ((reached = done())) loop.Quit();
    });
    const auto guard = loop.StartTimer(60s, false, [this] { loop.Quit(); });
    loop.Run();
    loop.StopTimer(check);
    loop.StopTimer(guard);
    return reached;
  }

  std::unique_ptr<Registry> registry;
  ThreadEventLoop loop;
};

TEST_F(VrxLibrary, RegistersItsClassAndUnregistersExactlyThat) {
  auto path = registry->GetValue(RegRoot::HKCR,
                                 std::string("CLSID\\") + keys::kEngineClsid + "\\InprocServer32", "");
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path->AsString()), std::filesystem::canonical(VRX_LIBRARY));
  EXPECT_EQ(*registry->GetValue(RegRoot::HKCR, "VRX.Ratmon\\CurVer", "")->AsString(), "VRX.Ratmon.1");
  EXPECT_EQ(*registry->GetValue(RegRoot::HKLM, std::string("SOFTWARE\\Classes\\AppID\\") + keys::kEngineAppId, "")
                 ->AsString(),
            "VRX");

  HRESULT hr = S_OK;
  std::string error;
  auto server = InProcServer::Load(*registry, "VRX.Ratmon", hr, error);
  ASSERT_TRUE(server) << error;
  ASSERT_EQ(server->Entry<HRESULT()>("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(registry->KeyExists(RegRoot::HKCR, std::string("CLSID\\") + keys::kEngineClsid));
  EXPECT_FALSE(registry->KeyExists(RegRoot::HKCR, "VRX.Ratmon"));
  EXPECT_FALSE(registry->KeyExists(RegRoot::HKCR, "AppID\\VRX.DLL"));
  EXPECT_FALSE(InProcServer::Load(*registry, "VRX.Ratmon", hr, error));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

TEST_F(VrxLibrary, MeasuresARealInterfaceAndLogsItsVolume) {
  HRESULT hr = S_OK;
  std::string error;
  auto server = InProcServer::Load(*registry, "VRX.Ratmon", hr, error);
  ASSERT_TRUE(server) << error;
  IRatmonClassFactory* factory = nullptr;
  ASSERT_EQ(server->Entry<decltype(DllGetClassObject)>("DllGetClassObject")(server->Clsid().c_str(), &factory), S_OK);
  IRatmon* raw = nullptr;
  ASSERT_EQ(factory->CreateInstance(loop, &raw), S_OK);
  std::unique_ptr<IRatmon> engine(raw);
  EXPECT_EQ(server->Entry<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(), S_FALSE);

  std::vector<std::string> services, descriptions;
  std::vector<std::int32_t> addresses;
  ASSERT_EQ(engine->GetNicList(LAN, &services, &descriptions, &addresses), S_OK);
  ASSERT_EQ(services, std::vector<std::string>{"vrxa0"});
  EXPECT_EQ(addresses, std::vector<std::int32_t>{0x0A4D0001});

  // The link as the DVB adapter: what goes out through it is measured.
  ASSERT_EQ(engine->Init(Satellite, "vrxa0"), S_OK);
  std::string service;
  engine->get_Service(&service);
  EXPECT_EQ(service, "vrxa0");
  // Frames leave until the engine has measured them.
  std::atomic<bool> measured{false};
  std::thread sender([&] {
    while (!measured) Shell("ping -c1 -W0.01 -s 1000 10.77.9.9 >/dev/null 2>&1; true");
  });
  EXPECT_TRUE(RunUntil([&] {
    std::int32_t tx = 0;
    return engine->get_TxBitrate(&tx) == S_OK && tx > 0;
  })) << "the engine measured nothing";
  measured = true;
  sender.join();
  ASSERT_EQ(engine->WriteLog(0), S_OK);
  std::int32_t code = -1;
  std::string text;
  engine->get_LastError(&code, &text);
  EXPECT_EQ(code, 0) << text;

  std::string frame, monthName, month, dayName, day;
  ASSERT_EQ(engine->GetHtmlLog(&frame, &monthName, &month, &dayName, &day), S_OK);
  EXPECT_EQ(dayName, "RatmonD.htm");
  EXPECT_NE(day.find("vrxa0"), std::string::npos) << "the adapter's record is on the page";
  EXPECT_TRUE(std::filesystem::exists(MachineStateDir() / "Orvel Ratimo" / "Ratmon.dat"));
  engine.reset();
  EXPECT_EQ(server->Entry<decltype(DllCanUnloadNow)>("DllCanUnloadNow")(), S_OK);
}

}  // namespace
}  // namespace ratimo

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "needs root for a network namespace of its own\n");
    return 1;
  }
  char root[] = "/tmp/vrx-test-XXXXXX";
  if (!mkdtemp(root)) return 1;
  setenv("RATIMO_ROOT", root, 1);
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(root);
  return result;
}
