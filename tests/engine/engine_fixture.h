// An engine object on a scripted machine, with helpers to let the dial-up watcher's reports in.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "common/network_mode.h"
#include "engine/ratmon.h"
#include "fake_host.h"
#include "platform/local_time.h"

namespace ratimo {

class EngineFixture : public ::testing::Test {
 protected:
  // 2024-03-30 12:00 local (Europe/Berlin), the day before the switch to summer time.
  static std::int64_t Start() { return *FromLocalTime(2024, 3, 30, 12, 0, 0); }

  void SetUp() override {
    auto owned = std::make_unique<fake::FakeHost>(clock, loop);
    host = owned.get();
    host->dataFolder = std::filesystem::path(::testing::TempDir()) / "engine-data";
    host->adapters.lan = {fake::MakeAdapter("eth10", 0x0A000102), fake::MakeAdapter("eth1", 0xC0A80002)};
    host->adapters.dvb = {fake::MakeAdapter("dvb0", 0, 7)};
    host->linkStats.links[7] = LinkCounters{1000, 500};
    engine = std::make_unique<CRatmon>(std::move(owned));
  }

  // Runs the loop until `done` holds; the dial-up watcher reports from its own thread.
  void RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 30000 && !done(); ++i) {
      loop.RunPending();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done()) << "the watcher never reported";
  }

  // The name of the running dial-up record as the pages would show it; empty when none runs.
  std::string ShownConnection() {
    host->log.previews.clear();
    engine->GetHtmlLog(nullptr, nullptr, nullptr, nullptr, nullptr);
    // Adapter records are named after the adapter ("Adapter ..."); the dial-up one comes first.
    for (const auto& record : host->log.previews)
      if (record.name.rfind("Adapter ", 0) != 0) return record.name;
    return {};
  }

  // The records stored so far; waits for the saves still queued.
  const std::vector<CConnectionInfo>& Finished() {
    VariantBool ignored;
    engine->get_LogEnabled(&ignored);  // runs after every queued save
    return host->log.finished;
  }

  std::int32_t Rx() {
    std::int32_t value = -7;
    engine->get_RxBitrate(&value);
    return value;
  }
  std::int32_t Tx() {
    std::int32_t value = -7;
    engine->get_TxBitrate(&value);
    return value;
  }
  std::int32_t Mode() {
    std::int32_t value = -7;
    engine->get_mode(&value);
    return value;
  }
  bool Running() {
    VariantBool value = 7;
    engine->get_IsRunning(&value);
    return value == VARIANT_TRUE;
  }
  std::string Service() {
    std::string value = "?";
    engine->get_Service(&value);
    return value;
  }
  std::pair<std::int32_t, std::string> LastError() {
    std::pair<std::int32_t, std::string> result{-7, "?"};
    engine->get_LastError(&result.first, &result.second);
    return result;
  }

  fake::VirtualClock clock{Start()};
  fake::VirtualEventLoop loop{clock};
  fake::FakeHost* host = nullptr;
  std::unique_ptr<CRatmon> engine;
};

}  // namespace ratimo
