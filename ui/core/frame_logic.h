// The main frame's rules without windows: the start-up delay, the connection to the service
// and its events, the 1000 ms poll, the automatic scale, the tooltip and which display shows.
// Runs on one loop thread; timers on the injected loop, service calls through the port.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "ui/core/display_values.h"
#include "ui/core/rate_history.h"
#include "ui/core/rate_scale.h"
#include "common/service_port.h"
#include "ui/core/service_errors.h"
#include "ui/core/ui_profile.h"
#include "ui/core/visibility.h"
#include "ui/core/volume_pages.h"

namespace ratimo::ui {

// What the windows do for the frame.
class IFrameView {
 public:
  virtual ~IFrameView() = default;
  virtual void SetTooltip(const std::string& text) = 0;
  // Replaces the shown display (None: both go).
  virtual void ShowDisplay(Display display) = 0;
  virtual void UpdateDisplay(const DisplayValues& values) = 0;
  virtual void ShowError(const std::string& text) = 0;
  virtual void OpenOptions(std::int32_t page) = 0;
  // The test button's colour and tooltip for a result, and back to normal when it expires.
  virtual void ShowTestResult(bool passed) = 0;
  virtual void ResetTestResult() = 0;
  // The connection test failed: ask whether the full wizard is wanted.
  virtual void AskFullTest() = 0;
  // A dial-up connection came up (true) or went down: the options sheet's test button follows.
  virtual void OnlineChanged(bool online) = 0;
  // The volume log's frame page, written: the user's browser shows it.
  virtual void OpenPage(const std::filesystem::path& page) = 0;
  // A service failure the user does not see: "<where>: 0x%X, <text>".
  virtual void Diagnostic(const std::string& line) = 0;
  // Memory the process no longer needs goes back to the system.
  virtual void TrimMemory() = 0;
};

inline constexpr std::chrono::milliseconds kPollInterval{1000};
inline constexpr std::chrono::milliseconds kVisibilityDelay{1200};
inline constexpr std::int64_t kBootQuietMs = 120000;
inline constexpr std::chrono::milliseconds kStartDelayAfterBoot{25000};
inline constexpr std::chrono::milliseconds kStartDelay{500};
// The compact window's graph: five minutes of one-second polls.
inline constexpr std::size_t kHistorySamples = 300;
// How long the test button keeps the colour of its result.
inline constexpr std::chrono::milliseconds kTestFeedback{5000};

// One line of the options' adapter lists: the identity the service knows it by, and its text.
struct AdapterItem {
  std::string identity, text;
  bool operator==(const AdapterItem&) const = default;
};

struct LineConfig {
  std::int32_t downstream = 0, upstream = 0;
  bool fastPath = false;
  bool valid = false;
};

class FrameLogic {
 public:
  FrameLogic(IEventLoop& loop, IServicePort& service, IFrameView& view, UiProfile& profile);
  ~FrameLogic();

  // Starts the delay after which the service is connected: longer right after the machine
  // started, so the service's own start is not slowed down.
  void Start(std::int64_t uptimeMs, bool openOptions);
  // Ending: the displays go, the poll stops, the connection is released.
  void Stop();

  // Events of the service.
  void OnRasNotify(std::int32_t connected, std::int32_t count);
  void OnModeChanged(std::int32_t mode);
  // The service's bus name got a new owner (true) or lost it (false).
  void OnServiceOwner(bool present);

  // Commands of the menus and the displays' buttons.
  void ToggleDisplay();                    // "&Anzeige"
  void CloseDisplay(bool remember);        // a display was closed by the user
  void ToggleDisplayKind();                // the mode button
  void ToggleCompactOnTop();
  void ToggleGraph();
  void RunConnectionTest();                // the test button
  void OpenOptionsCommand();
  // The options were written into the profile: hand them to the service (connecting first
  // when needed). `done` learns whether the optimisation changed, so a restart is needed.
  void ApplyOptions(bool scaleReset, std::function<void(bool restartNeeded)> done);
  // The adapters the service offers for `mode` (LAN or Satellite); nothing when it cannot say.
  void ReadAdapters(std::int32_t mode, std::function<void(std::vector<AdapterItem>)> done);
  // "Protokoll löschen" after the user agreed.
  void ClearLog();
  // "&Volumenzähler anzeigen": the pages into `folder`, and the frame page opened.
  void ShowVolumeLog(const std::filesystem::path& folder);

  bool started() const { return started_; }
  bool linked() const { return linked_; }
  bool online() const { return online_; }
  bool polling() const { return pollTimer_ != 0; }
  bool testShowing() const { return testTimer_ != 0 || testInFlight_; }
  Display display() const { return display_; }
  const RateScale& scale() const { return scale_; }
  const RateHistory& history() const { return history_; }
  const DisplayValues& shown() const { return values_; }
  const LineConfig& lineConfig() const { return line_; }
  // "&Anzeige" is check-marked while the display setting is on (only during a connection)
  // or while a display exists.
  bool DisplayChecked() const;

 private:
  using Done = std::function<void(bool ok)>;
  void Connect(bool quiet, Done done);
  void Initialise(bool quiet, Done done);
  void ReadOptions(Done done);
  void ReadLineConfig(Done done);
  void AfterOptions(bool quiet, Done done);
  void StartPoll();
  void StopPoll();
  void Poll(std::string_view where);
  void ShowRates(std::int32_t rx, std::int32_t tx);
  void Evaluate();
  void Report(std::string_view where, HRESULT hr);
  void Release();
  // Calls the service; `then` runs with the reply unless the frame has ended meanwhile.
  void CallThen(std::string_view member, std::vector<DispValue> in, std::function<void(const Reply&)> then);
  // Calls the members in order; `then` gets their replies, or stops at the first failure,
  // which is reported under `where`.
  using SequenceDone = std::function<void(std::optional<std::vector<Reply>>)>;
  struct CallStep {
    std::string_view member;
    std::vector<DispValue> in = {};
  };
  struct SequenceRun {
    std::vector<CallStep> members;
    std::string_view where;
    std::vector<Reply> replies;
    SequenceDone then;
  };
  void Sequence(std::vector<CallStep> members, std::string_view where, SequenceDone then);
  void PutOptions(bool scaleReset, std::function<void(bool restartNeeded)> done);
  void AfterApply(bool scaleReset);
  // "Die Durchsatzmessung konnte nicht initialisiert werden!" with the service's last error.
  void ReportNotRunning(bool quiet);
  void SequenceStep(std::shared_ptr<SequenceRun> run);

  IEventLoop& loop_;
  IServicePort& service_;
  IFrameView& view_;
  UiProfile& profile_;
  RateScale scale_;
  RateHistory history_{kHistorySamples};
  DisplayValues values_;
  LineConfig line_;
  Display display_ = Display::None;
  bool started_ = false;
  bool linked_ = false;
  bool online_ = false;
  bool pollInFlight_ = false;
  bool connecting_ = false;
  bool testInFlight_ = false;
  IEventLoop::TimerId startTimer_ = 0, pollTimer_ = 0, visibilityTimer_ = 0, testTimer_ = 0;
  HRESULT connectFailure_ = S_OK;
  HRESULT sequenceFailure_ = S_OK;  // the failure that ended the last sequence
  // Replies that arrive after the frame ended find this gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ratimo::ui
