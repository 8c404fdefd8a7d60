/*
 * One mutex serialises the three library calls. Init opens the named adapter through the PPPoE
 * link and starts the timer thread. Test sends a PADI and copies the offering concentrator's AC
 * name. DeInit closes the link and stops the timers. Test and DeInit act only on an open link.
 */
#include "probe/linecheck/line_check.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "probe/wire/pppoe.h"

namespace ratimo::probe {
namespace {

constexpr int kRefused = -1;
constexpr std::size_t kAdapterNameLimit = 259;

}  // namespace

LineCheck::LineCheck(const IClock& clock, rawether::LinkOpener opener)
    : timers_(clock), opener_(std::move(opener)), link_(timers_) {}

LineCheck::~LineCheck() { DeInit(); }

LineCheck& LineCheck::Instance() {
  static SystemClock clock;
  static LineCheck check(clock, rawether::OpenPacketLink);
  return check;
}

int LineCheck::Init(const char* adapter) {
  std::lock_guard lock(mutex_);
  if (!adapter || link_.IsOpen()) return kRefused;
  std::string description;
  // The adapter name is read up to its terminator or 259 bytes, whichever comes first.
  const int opened = link_.Open(opener_, std::string(adapter, strnlen(adapter, kAdapterNameLimit)), nullptr,
                                description);
  if (opened != 0) return opened;
  timers_.StartThread();
  return 0;
}

int LineCheck::Test(char* result, std::uint32_t size) {
  std::lock_guard lock(mutex_);
  if (result && size > 0) result[0] = '\0';
  if (!link_.IsOpen()) return 0;
  record_ = PadxRecord{};  // code 0: the first offer ends the wait
  if (link_.PadxTest(&record_, wire::pppoe::kPadi, nullptr, nullptr) != 0) return 0;
  // Later offers must not change the record while it is read.
  link_.SetCurrentRecord(nullptr);
  if (record_.code != wire::pppoe::kPado) return 0;
  if (result && size > 0) {
    // Subtracting one from size leaves room for the terminator; for example, size 16 with a
    // 20-byte name copies 15 bytes.
    const std::size_t length = std::min<std::size_t>(record_.acName.length, size - 1);
    std::memcpy(result, record_.acName.value, length);
    result[length] = '\0';
  }
  return 1;
}

int LineCheck::DeInit() {
  std::lock_guard lock(mutex_);
  // When Close fails, no link was open, so the timer thread is left as it is.
  if (!link_.Close()) return kRefused;
  timers_.StopThread();
  return 0;
}

}  // namespace ratimo::probe
