// How long the on-demand server lives: while clients hold it, and a little after the last left.
#include <gtest/gtest.h>

#include <chrono>

#include "service/host/idle_exit.h"
#include "tests/service/bus_fixture.h"
#include "tests/service/child_process.h"

namespace ratimo::test {
namespace {

using namespace std::chrono_literals;
using Lifetime = ServiceBusTest;

// Longer than the idle time by a margin for a busy machine.
constexpr auto kPastIdleTime = IdleExit::kIdleTime + 2s;
// A timer may fire a little early; the idle exit must not come much before the idle time.
constexpr auto kEarliestIdleExit = IdleExit::kIdleTime * 9 / 10;

std::unique_ptr<ChildProcess> Client(const std::string& address) {
  auto client = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/python3", HOLD_CLIENT, address});
  EXPECT_NE(client->WaitForLine("connected"), "");
  return client;
}

TEST_F(Lifetime, OnDemandServerEndsAfterTheLastClientLeft) {
  StartBus();
  auto client = Client(address());
  client->WriteLine("get_RxBitrate");
  EXPECT_EQ(client->WaitForLine("get_RxBitrate"), "get_RxBitrate 0 1234");
  const pid_t server = ServicePid();
  ASSERT_GT(server, 0);
  // A client that holds its connection keeps the server past the idle time.
  EXPECT_TRUE(StaysFor(server, kPastIdleTime));
  const auto left = std::chrono::steady_clock::now();
  client->CloseInput();
  ASSERT_TRUE(WaitUntilGone(server));
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - left);
  RecordProperty("idle_exit_ms", std::to_string(after.count()));
  // It waited for the idle time before it left.
  EXPECT_GE(after, kEarliestIdleExit);
  // The next call starts a new server.
  EXPECT_EQ(Call({"get_TxBitrate"}).out, "ii 0 567\n");
  const pid_t next = ServicePid();
  EXPECT_GT(next, 0);
  EXPECT_NE(next, server);
}

TEST_F(Lifetime, TwoClientsAtOnceAndOneThatVanishes) {
  StartBus();
  auto first = Client(address());
  auto second = Client(address());
  for (int i = 0; i < 20; ++i) {
    first->WriteLine("get_RxBitrate");
    second->WriteLine("get_TxBitrate");
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(first->WaitForLine("get_RxBitrate"), "get_RxBitrate 0 1234");
    EXPECT_EQ(second->WaitForLine("get_TxBitrate"), "get_TxBitrate 0 567");
  }
  const pid_t server = ServicePid();
  ASSERT_GT(server, 0);
  // One client dies without a word; the other goes on with the same server.
  first->Kill();
  EXPECT_TRUE(StaysFor(server, kPastIdleTime));
  second->WriteLine("get_mode");
  EXPECT_EQ(second->WaitForLine("get_mode"), "get_mode 0 1");
  EXPECT_EQ(ServicePid(), server);
  second->Kill();
  EXPECT_TRUE(WaitUntilGone(server));
}

TEST_F(Lifetime, ServiceModeStaysWithoutClientsAndStopsOnTerm) {
  StartBus("-service");
  EXPECT_EQ(Call({"Connect"}).out, "i 0\n");
  const pid_t server = ServicePid();
  ASSERT_GT(server, 0);
  EXPECT_TRUE(StaysFor(server, kPastIdleTime));
  Signal(server, SIGTERM);
  EXPECT_TRUE(WaitUntilGone(server));
}

// Registering anew, or unregistering, ends an instance the bus started by itself (no unit),
// even while a client holds it: it would go on with what it was started with.
TEST_F(Lifetime, RegisteringAnewEndsAnInstanceTheBusStarted) {
  StartBus();
  for (const char* registerSwitch : {"-regserver", "-service", "-unregserver"}) {
    auto client = Client(address());
    client->WriteLine("get_RxBitrate");
    EXPECT_EQ(client->WaitForLine("get_RxBitrate"), "get_RxBitrate 0 1234") << registerSwitch;
    const pid_t server = ServicePid();
    ASSERT_GT(server, 0) << registerSwitch;
    const auto registered = rig::runProcess(
        {"env", "DBUS_SYSTEM_BUS_ADDRESS=" + address(), VRXSVC_BINARY, registerSwitch});
    EXPECT_EQ(registered.status, 0) << registerSwitch << ": " << registered.err;
    EXPECT_TRUE(WaitUntilGone(server)) << registerSwitch;
  }
}

}  // namespace
}  // namespace ratimo::test
