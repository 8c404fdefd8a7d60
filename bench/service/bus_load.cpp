// Bus load on a running service, for bus_soak.sh: CLIENTS connections each calling
// get_RxBitrate RATE times a second for SECONDS, and beside them one connection calling the
// bus's bare Peer.Ping at the same rate, as what the bus alone takes. Each client keeps its
// own schedule (a call every 1/RATE s; one that falls behind goes on at once, never skips)
// until SECONDS have passed; a loaded machine shows as fewer calls than RATE * SECONDS.
// Prints per kind the calls made, the error replies and the latency p50, p99, p99.9 and max;
// exit status 1 when any call failed.
//   bus_load ADDRESS CLIENTS RATE SECONDS
#include <systemd/sd-bus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
  std::vector<double> micros;
  long errors = 0;
  std::string firstError;
};

Outcome Calls(const std::string& address, const char* interface, const char* member, int rate,
              Clock::time_point end) {
  Outcome outcome;
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 ||
      sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
    outcome.errors = 1;
    outcome.firstError = "cannot connect to " + address;
    return outcome;
  }
  const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
  auto next = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_until(next);
    const auto start = Clock::now();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus, "VRXService.Ratimo", "/VRXService/Ratimo", interface, member, &error,
                               &reply, "");
    std::int32_t hresult = 0, value = 0;
    if (r >= 0 && std::string(member) == "get_RxBitrate") {
      r = sd_bus_message_read(reply, "ii", &hresult, &value);
      if (r >= 0 && hresult != 0) r = -1;
    }
    outcome.micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (r < 0 && outcome.errors++ == 0)
      outcome.firstError = error.message ? error.message : "hresult " + std::to_string(hresult);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    next += period;
  }
  sd_bus_flush_close_unref(bus);
  return outcome;
}

void Report(const char* kind, int clients, double seconds, std::vector<Outcome>& outcomes) {
  std::vector<double> all;
  long errors = 0;
  std::string firstError;
  for (auto& outcome : outcomes) {
    all.insert(all.end(), outcome.micros.begin(), outcome.micros.end());
    errors += outcome.errors;
    if (firstError.empty()) firstError = outcome.firstError;
  }
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) { return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))]; };
  std::printf("%-14s clients %d calls %zu (%.0f/s) errors %ld latency us p50 %.0f p99 %.0f p99.9 %.0f max %.0f%s%s\n",
              kind, clients, all.size(), all.size() / seconds, errors, at(0.5), at(0.99), at(0.999),
              all.empty() ? 0.0 : all.back(), firstError.empty() ? "" : " first error: ", firstError.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bus_load ADDRESS CLIENTS RATE SECONDS\n");
    return 2;
  }
  const std::string address = argv[1];
  const int clients = std::atoi(argv[2]), rate = std::atoi(argv[3]), seconds = std::atoi(argv[4]);
  if (clients < 1 || rate < 1 || seconds < 1) return 2;
  const auto begin = Clock::now();
  const auto end = begin + std::chrono::seconds(seconds);
  std::vector<Outcome> bitrate(clients), ping(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] { bitrate[i] = Calls(address, "VRXService.IRatimo", "get_RxBitrate", rate, end); });
  threads.emplace_back([&] { ping[0] = Calls(address, "org.freedesktop.DBus.Peer", "Ping", rate, end); });
  for (auto& thread : threads) thread.join();
  const double ran = std::chrono::duration<double>(Clock::now() - begin).count();
  Report("get_RxBitrate", clients, ran, bitrate);
  Report("Peer.Ping", 1, ran, ping);
  long errors = 0;
  for (const auto& outcome : bitrate) errors += outcome.errors;
  return errors + ping[0].errors == 0 ? 0 : 1;
}
