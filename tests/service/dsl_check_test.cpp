// The DSL line check against a scripted probe library and scripted links, and the real probe
// library's answers to calls it must refuse.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "service/core/dsl_check.h"

namespace ratimo {
namespace {

// Hands out a fixed link list and counts the dumps, so a test can see how often the adapter table
// was built.
class ScriptedLinks final : public netlink::ILinkDump {
 public:
  explicit ScriptedLinks(std::vector<netlink::LinkInfo> links) : links_(std::move(links)) {}
  int Dump(std::vector<netlink::LinkInfo>& links) override {
    ++dumps;
    links = links_;
    return 0;
  }
  int dumps = 0;

 private:
  std::vector<netlink::LinkInfo> links_;
};

netlink::LinkInfo Link(int index, std::string name, unsigned type, std::string parent) {
  netlink::LinkInfo link;
  link.index = index;
  link.name = std::move(name);
  link.type = type;
  link.flags = IFF_UP;
  link.parentDevice = std::move(parent);
  return link;
}

// Both Ethernet links have a parent device, which makes each a candidate. eth0 has the lower index
// and is tried first.
const std::vector<netlink::LinkInfo> kTwoAdapters{Link(1, "lo", ARPHRD_LOOPBACK, ""),
                                                  Link(2, "eth0", ARPHRD_ETHER, "0000:00:19.0"),
                                                  Link(3, "wlan0", ARPHRD_ETHER, "0000:03:00.0")};

class DslCheck : public ::testing::Test {
 protected:
  // The scripted probe's calls are logged to a per-process file. TearDown removes it together with
  // all three variables, so no later test inherits them.
  void SetUp() override {
    log_ = std::filesystem::temp_directory_path() / ("dsl-check-" + std::to_string(getpid()) + ".log");
    setenv("SCRIPTED_PROBE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove(log_);
    for (const char* name : {"SCRIPTED_PROBE_LOG", "SCRIPTED_PROBE_OPENS", "SCRIPTED_PROBE_ANSWERS"}) unsetenv(name);
  }
  // Deletes the log after reading, so each looped case sees only its own calls. A missing log
  // reads as empty.
  std::string Calls() {
    std::ostringstream text;
    text << std::ifstream(log_).rdbuf();
    std::filesystem::remove(log_);
    return text.str();
  }
  std::filesystem::path log_;
};

// As the expected logs show, opens lists the adapters whose init succeeds and answers lists those
// whose test reports a concentrator. An adapter that failed init gets neither test nor deinit. In
// the last case veth0 has no parent and no alias, so nothing is a candidate and the links are
// dumped twice.
TEST_F(DslCheck, CandidatesAreTriedInOrderUntilOneAnswers) {
  const struct {
    const char* what;
    std::vector<netlink::LinkInfo> links;
    const char* opens;
    const char* answers;
    HRESULT result;
    const char* calls;
    int dumps;
  } cases[] = {
      {"the second candidate answers after the first was released", kTwoAdapters, "eth0,wlan0", "wlan0", S_OK,
       "init eth0\ntest eth0\ndeinit eth0\ninit wlan0\ntest wlan0\ndeinit wlan0\n", 1},
      {"the first answers: the second is not tried", kTwoAdapters, "eth0,wlan0", "eth0", S_OK,
       "init eth0\ntest eth0\ndeinit eth0\n", 1},
      {"no adapter opens", kTwoAdapters, "", "eth0", S_FALSE, "init eth0\ninit wlan0\n", 1},
      {"adapters open but none answers", kTwoAdapters, "eth0", "", S_FALSE, "init eth0\ntest eth0\ndeinit eth0\ninit wlan0\n",
       1},
      {"no candidate: the table is built twice, nothing is called",
       {Link(1, "lo", ARPHRD_LOOPBACK, ""), Link(4, "ppp0", ARPHRD_PPP, ""), Link(5, "veth0", ARPHRD_ETHER, "")},
       "veth0", "veth0", S_FALSE, "", 2},
  };
  for (const auto& c : cases) {
    setenv("SCRIPTED_PROBE_OPENS", c.opens, 1);
    setenv("SCRIPTED_PROBE_ANSWERS", c.answers, 1);
    ScriptedLinks links(c.links);
    EXPECT_EQ(CheckDsl(SCRIPTED_PROBE, links, netlink::LinkDescriber{std::filesystem::path()}), c.result) << c.what;
    EXPECT_EQ(Calls(), c.calls) << c.what;
    EXPECT_EQ(links.dumps, c.dumps) << c.what;
  }
}

// The cases are a library lacking an entry point, a missing path, an unknown name, and a real
// library without the three entry points. Each is refused before any link dump or probe call.
TEST_F(DslCheck, MissingLibraryOrEntryPointIsFileNotFoundAndTestsNothing) {
  setenv("SCRIPTED_PROBE_OPENS", "eth0,wlan0", 1);
  setenv("SCRIPTED_PROBE_ANSWERS", "eth0", 1);
  for (const char* library : {SCRIPTED_PROBE_INCOMPLETE, "/nonexistent/liblineprobe.so", "liblineprobe-none.so",
                              "libm.so.6"}) {
    ScriptedLinks links(kTwoAdapters);
    EXPECT_EQ(CheckDsl(library, links, netlink::LinkDescriber{std::filesystem::path()}), HRESULT_FILE_NOT_FOUND)
        << library;
    EXPECT_EQ(Calls(), "") << library;
    EXPECT_EQ(links.dumps, 0) << library;
  }
}

// The real library, loaded the way the service loads it.
class RealProbeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(LINEPROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    // decltype takes each signature from the member, so the casts cannot drift from the
    // declarations.
    init_ = reinterpret_cast<decltype(init_)>(dlsym(handle_, "DSLCheckInit"));
    test_ = reinterpret_cast<decltype(test_)>(dlsym(handle_, "DSLCheckTest"));
    deInit_ = reinterpret_cast<decltype(deInit_)>(dlsym(handle_, "DSLCheckDeInit"));
    ASSERT_TRUE(init_ && test_ && deInit_);
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  void* handle_ = nullptr;
  int (*init_)(const char*, const void*, std::uint32_t) = nullptr;
  int (*test_)(char*, std::uint32_t) = nullptr;
  int (*deInit_)() = nullptr;
};

// A test before any init still writes an empty string over the 'x' fill and reports nothing. A
// null buffer of size zero also reports nothing. Each refused init leaves nothing open, as the
// final deinit still fails.
TEST_F(RealProbeLibrary, CallsOutOfOrderAndUnusableAdaptersAreRefused) {
  char result[8];
  std::memset(result, 'x', sizeof result);
  EXPECT_EQ(test_(result, sizeof result), 0);
  EXPECT_STREQ(result, "");
  EXPECT_EQ(test_(nullptr, 0), 0);
  EXPECT_NE(deInit_(), 0);
  for (const char* adapter : {static_cast<const char*>(nullptr), "", "nosuch0", "lo"})
    EXPECT_NE(init_(adapter, nullptr, 0), 0) << (adapter ? adapter : "null");
  EXPECT_NE(deInit_(), 0);
}

TEST(DslCheckLibrary, OnlyTheThreeEntryPointsAreExported) {
  // Any of the probe's own symbols would do; the PPPoE link's open is always linked in.
  void* handle = dlopen(LINEPROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  // A mangled name of the probe's own code must not resolve, so only the entry points are
  // exported.
  EXPECT_EQ(dlsym(handle, "_ZN6ratimo5probe9PppoeLink5CloseEv"), nullptr);
  EXPECT_EQ(dlsym(handle, "DSL2CheckInit"), nullptr);
  dlclose(handle);
}

}  // namespace
}  // namespace ratimo
