// One value read and one value write, each a call of its own (and so a transaction of its
// own), on a store in a private temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace ratimo {
namespace {

constexpr const char* kKey = "SOFTWARE\\Kestrona\\Orvel Ratimo\\Settings";

class Store {
 public:
  Store() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ratimo-reg-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    registry_ = Registry::Open(dir_ / "machine.db", dir_ / "user.db");
    // A store of realistic size: a few dozen keys with some values each.
    for (int key = 0; key < 40; ++key) {
      for (int value = 0; value < 10; ++value) {
        registry_->SetValue(RegRoot::HKLM, "SOFTWARE\\Other\\Key" + std::to_string(key),
                            "Value" + std::to_string(value), RegValue::Sz("some text"));
      }
    }
    registry_->SetValue(RegRoot::HKLM, kKey, "Mode", RegValue::Dword(1));
  }
  ~Store() {
    registry_.reset();
    std::filesystem::remove_all(dir_);
  }
  Registry& registry() { return *registry_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Registry> registry_;
};

void BM_ReadValue(benchmark::State& state) {
  Store store;
  for (auto _ : state) {
    auto value = store.registry().GetValue(RegRoot::HKLM, kKey, "Mode");
    if (!value) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReadValue)->Unit(benchmark::kMicrosecond);

void BM_WriteValue(benchmark::State& state) {
  Store store;
  std::uint32_t number = 0;
  for (auto _ : state) {
    if (store.registry().SetValue(RegRoot::HKLM, kKey, "Mode", RegValue::Dword(++number)) != REG_OK) {
      state.SkipWithError("write failed");
    }
  }
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ratimo
