// Round trips to the service over a private bus: get_RxBitrate against Peer.Ping (answered by
// the bus library inside the service, without reaching the object), with 1 and 8 clients at
// once, each on its own connection. Counters: p50_us and p99_us per client, averaged.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/hresult.h"
#include "common/iratimo.h"
#include "tests/rig/process.h"
#include "tests/rig/rig.h"

namespace {

// One private bus with the registered service, made on first use and kept for the run.
class ServiceBus {
 public:
  // A function-local static, so it is built once on first call even when eight benchmark threads
  // arrive together, and torn down at exit.
  static ServiceBus& Get() {
    static ServiceBus bus;
    return bus;
  }
  const std::string& address() const { return address_; }

 private:
  // The order matters: RATIMO_ROOT is set before the -regserver child and the fake engine's
  // DllRegisterServer run, so both see the temporary root, and the bus is started only after that.
  // Any failing step throws, so no benchmark runs against a half-built bus.
  ServiceBus() {
    char folder[] = "/tmp/vrxsvc-bench-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("mkdtemp");
    root_ = folder;
    setenv("RATIMO_ROOT", folder, 1);
    if (ratimo::rig::runProcess({VRXSVC_BINARY, "-regserver"}).status != 0) throw std::runtime_error("-regserver");
    void* engine = dlopen(FAKE_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!engine) throw std::runtime_error(dlerror());
    reinterpret_cast<ratimo::HRESULT (*)()>(dlsym(engine, "DllRegisterServer"))();
    dlclose(engine);
    rig_ = std::make_unique<ratimo::rig::Rig>();
    address_ = rig_->bus("bus", root_ / "usr/share/dbus-1/system-services");
  }
  // The rig goes first, so the bus stops before the folder it reads from is removed; remove_all
  // takes an error_code and never throws from the destructor.
  ~ServiceBus() {
    rig_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path root_;
  std::unique_ptr<ratimo::rig::Rig> rig_;
  std::string address_;
};

// Each caller gets a started connection of its own, so with Threads(8) every thread talks over a
// separate connection; the caller must release it with sd_bus_flush_close_unref.
sd_bus* Connect(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0)
    throw std::runtime_error("cannot connect to " + address);
  return bus;
}

// Times the whole blocking call. A failed call still records its time and the loop goes on after
// SkipWithError. Percentiles take index floor(q*(n-1)): with 2000 samples, p50 is index 999 and
// p99 is index 1979; kAvgThreads averages each thread's value over the threads.
void RoundTrips(benchmark::State& state, const char* interface, const char* member) {
  sd_bus* bus = Connect(ServiceBus::Get().address());
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Error and reply are reset every iteration and released after it, so nothing carries over
    // between calls.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, ratimo::service_ids::kBusName, ratimo::service_ids::kObjectPath, interface, member, &error,
                                     &reply, "");
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (r < 0) state.SkipWithError(error.message ? error.message : "call failed");
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }
  sd_bus_flush_close_unref(bus);
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros.empty() ? 0.0 : micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
  state.counters["p50_us"] = benchmark::Counter(at(0.50), benchmark::Counter::kAvgThreads);
  state.counters["p99_us"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}

void BM_PeerPing(benchmark::State& state) { RoundTrips(state, "org.freedesktop.DBus.Peer", "Ping"); }
void BM_RxBitrate(benchmark::State& state) { RoundTrips(state, ratimo::service_ids::kInterface, "get_RxBitrate"); }

BENCHMARK(BM_PeerPing)->Threads(1)->Threads(8)->UseRealTime()->Iterations(2000);
BENCHMARK(BM_RxBitrate)->Threads(1)->Threads(8)->UseRealTime()->Iterations(2000);

}  // namespace
