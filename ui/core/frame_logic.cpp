/*
 * Runs the main frame's logic against the service port. After a start delay it connects, reads the
 * options and the line configuration, then polls the receive and transmit rates on a timer and
 * decides which display the view shows. Every call goes through CallThen, whose shared alive flag
 * drops replies that arrive after destruction. Sequence chains calls and stops at the first
 * failure, keeping its code in sequenceFailure_. linked_ marks a live connection and Release
 * clears it; until Initialise or Connect links again, polls show zero and most commands do
 * nothing.
 */
#include "ui/core/frame_logic.h"

#include <algorithm>

#include "common/network_mode.h"
#include "ui/core/error_text.h"
#include "ui/core/options_pages.h"
#include "ui/core/rate_text.h"

namespace ratimo::ui {
namespace {

constexpr const char* kTitle = "Orvel Ratimo";
void SetBit(std::uint32_t& bits, std::uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; }

}  // namespace

FrameLogic::FrameLogic(IEventLoop& loop, IServicePort& service, IFrameView& view, UiProfile& profile)
    : loop_(loop),
      service_(service),
      view_(view),
      profile_(profile),
      scale_(profile.product, (profile.accessBits & kSymmetric) != 0, profile.maxRx, profile.maxTx) {
  // values_ starts offline with zero rates, so the first ShowRates has something to compare
  // against.
  values_ = MakeDisplayValues(0, 0, false, profile_.mode, scale_.maxRx(), scale_.maxTx());
}

FrameLogic::~FrameLogic() {
  *alive_ = false;
  // alive_ is cleared first so that replies still pending with the service port are dropped; the
  // timers are stopped because their callbacks capture this.
  for (auto id : {startTimer_, pollTimer_, visibilityTimer_, testTimer_})
    if (id) loop_.StopTimer(id);
}

void FrameLogic::Start(std::int64_t uptimeMs, bool openOptions) {
  view_.SetTooltip(kTitle);
  // An uptime below kBootQuietMs picks kStartDelayAfterBoot; otherwise kStartDelay is used.
  startTimer_ = loop_.StartTimer(uptimeMs < kBootQuietMs ? kStartDelayAfterBoot : kStartDelay, false,
                                 [this, openOptions] {
                                   // The one-shot id is cleared so Stop will not stop a timer that
                                   // has already fired. started_ lets OnServiceOwner reconnect
                                   // later.
                                   startTimer_ = 0;
                                   started_ = true;
                                   Initialise(false, [this, openOptions](bool ok) {
                                     // Only a service that is not installed ends the start with the
                                     // system; one that is slow at login is tried again next time.
                                     if (!ok && connectFailure_ == REGDB_E_CLASSNOTREG) profile_.startWithSystem = 0;
                                     // The options open whether or not Initialise succeeded.
                                     if (openOptions) OpenOptionsCommand();
                                   });
                                 });
}

void FrameLogic::Stop() {
  // started_ stays set after Stop, so a later service owner notice can still reconnect.
  if (display_ != Display::None) {
    display_ = Display::None;
    view_.ShowDisplay(Display::None);
  }
  StopPoll();
  for (auto* id : {&startTimer_, &visibilityTimer_, &testTimer_}) {
    if (*id) loop_.StopTimer(*id);
    *id = 0;
  }
  Release();
}

void FrameLogic::CallThen(std::string_view member, std::vector<DispValue> in,
                          std::function<void(const Reply&)> then) {
  // The reply wrapper holds its own copy of the alive flag, so a reply after destruction is
  // dropped before `then` runs.
  service_.Call(member, std::move(in), [alive = alive_, then = std::move(then)](Reply reply) {
    if (*alive) then(reply);
  });
}

void FrameLogic::Sequence(std::vector<CallStep> members, std::string_view where, SequenceDone then) {
  // The run is shared, so each step's callback keeps the member list and the collected replies
  // alive across the asynchronous calls.
  auto run = std::make_shared<SequenceRun>(SequenceRun{std::move(members), where, {}, std::move(then)});
  SequenceStep(run);
}

void FrameLogic::SequenceStep(std::shared_ptr<SequenceRun> run) {
  // The replies vector only grows, so its size is also the index of the next member, e.g. two
  // replies mean member 2 runs next.
  if (run->replies.size() == run->members.size()) return run->then(std::move(run->replies));
  const CallStep& step = run->members[run->replies.size()];
  CallThen(step.member, step.in, [this, run](const Reply& reply) {
    // The first failure is reported under the sequence's `where`, and the sequence ends with
    // nullopt; later members are never called.
    if (Failed(reply.hr)) {
      Report(run->where, reply.hr);
      sequenceFailure_ = reply.hr;
      return run->then(std::nullopt);
    }
    run->replies.push_back(reply);
    SequenceStep(run);
  });
}

void FrameLogic::Connect(bool quiet, Done done) {
  // Any existing link is dropped first; linked_ becomes true again only on success.
  Release();
  CallThen("Connect", {}, [this, quiet, done = std::move(done)](const Reply& reply) {
    // The code is kept even on success, so Start's callback can tell REGDB_E_CLASSNOTREG apart
    // from other failures.
    connectFailure_ = reply.hr;
    if (Failed(reply.hr)) {
      const std::string text = WithError("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.", reply.hr);
      // A quiet connect logs a diagnostic line instead of showing a dialog.
      if (quiet) view_.Diagnostic(DiagnosticLine("Connect", reply.hr));
      else view_.ShowError(text);
      done(false);
      return;
    }
    linked_ = true;
    done(true);
  });
}

void FrameLogic::Initialise(bool quiet, Done done) {
  // A second Initialise while one is running returns without calling its done.
  if (connecting_) return;
  connecting_ = true;
  // finish clears connecting_ before calling done, so done may start another Initialise.
  auto finish = [this, done = std::move(done)](bool ok) {
    connecting_ = false;
    done(ok);
  };
  auto afterConnect = [this, quiet, finish](bool ok) {
    if (!ok) return finish(false);
    ReadOptions([this, quiet, finish](bool read) {
      if (!read) return finish(false);
      AfterOptions(quiet, finish);
    });
  };
  // An existing link skips Connect and goes straight to reading the options.
  if (linked_) afterConnect(true);
  else Connect(quiet, afterConnect);
}

void FrameLogic::ReadOptions(Done done) {
  // The replies come back in this order, so v[0] to v[8] below index these members.
  Sequence({{"get_LAN"}, {"get_Router"}, {"get_SDSL"}, {"get_LogEnabled"}, {"get_TapiMonitor"},
            {"get_DslOptimized"}, {"get_Service"}, {"get_mode"}, {"get_Product"}},
           "GetOptions", [this, done = std::move(done)](std::optional<std::vector<Reply>> r) {
             if (!r) return done(false);
             const auto& v = *r;
             SetBit(profile_.accessBits, kMultiPc, v[0].Bool(0));
             SetBit(profile_.accessBits, kRouter, v[1].Bool(0));
             SetBit(profile_.accessBits, kSymmetric, v[2].Bool(0));
             profile_.logging = v[3].Bool(0);
             profile_.tapiMonitor = v[4].Bool(0);
             profile_.optimized = v[5].Bool(0);
             // The mode is clamped to 1..3, e.g. 0 becomes 1 and 7 becomes 3.
             profile_.mode = std::clamp(v[7].Int(0), 1, 3);
             // The get_Service text lands only in the adapter field of the current mode; in other
             // modes it is dropped.
             if (profile_.mode == LAN) profile_.lanAdapter = FitAdapterField(v[6].Text(0));
             if (profile_.mode == Satellite) profile_.satelliteAdapter = FitAdapterField(v[6].Text(0));
             const std::int32_t product = v[8].Int(0);
             // The scale resets only on a product change, using the symmetric bit just read.
             if (product != profile_.product) scale_.Reset(product, (profile_.accessBits & kSymmetric) != 0);
             profile_.product = product;
             // Reading the line configuration follows, and its outcome never fails the chain.
             ReadLineConfig(done);
           });
}

void FrameLogic::ReadLineConfig(Done done) {
  CallThen("GetDslConfig", {}, [this, done = std::move(done)](const Reply& reply) {
    // A failure is reported but done still gets true, and line_ keeps its previous value.
    if (Failed(reply.hr)) Report("GetDslConfig", reply.hr);
    else if (reply.Bool(3)) {
      line_ = {reply.Int(0), reply.Int(1), reply.Bool(2), true};
      // Rates outside 64..8192, or upstream above downstream, mark the line invalid, e.g. 768/128
      // stays valid and 128/768 does not.
      if (line_.downstream < 64 || line_.upstream < 64 || line_.downstream > 8192 || line_.upstream > 8192 ||
          line_.downstream < line_.upstream)
        line_.valid = false;
    }
    done(true);
  });
}

void FrameLogic::AfterOptions(bool quiet, Done done) {
  CallThen("get_IsRunning", {}, [this, quiet, done = std::move(done)](const Reply& running) mutable {
    // A failed get_IsRunning call is not taken as not running; only a successful false reply
    // reports.
    if (Succeeded(running.hr) && !running.Bool(0)) ReportNotRunning(quiet);
    // In RAS mode polling waits for a connection notification, so only other modes start it here.
    if (profile_.mode != RAS) {
      StartPoll();
      Evaluate();
    }
    CallThen("get_nRasConnected", {}, [this](const Reply& count) {
      // The count is posted to the loop instead of handled inside the reply; the post runs later,
      // so alive is checked again.
      if (Succeeded(count.hr)) loop_.Post([this, n = count.Int(0), alive = alive_] {
        if (*alive) OnRasNotify(0, n);
      });
    });
    CallThen("get_SetupConfig", {}, [this](const Reply& setup) {
      // A failed or false setup reply leaves the scale alone. Otherwise it resets even in RAS
      // mode, which then skips the adapter check.
      if (Failed(setup.hr) || !setup.Bool(0)) return;
      scale_.Reset(profile_.product, (profile_.accessBits & kSymmetric) != 0);
      if (profile_.mode == RAS) return;
      CallThen("GetNicList", {profile_.mode}, [this](const Reply& nics) {
        const auto* services = nics.values.empty() ? nullptr : std::get_if<std::vector<std::string>>(&nics.values[0]);
        // More than one adapter for the mode opens the options at page 1.
        if (Succeeded(nics.hr) && services && services->size() > 1) view_.OpenOptions(1);
      });
    });
    view_.TrimMemory();
    // done runs before the nested replies arrive and does not wait for them.
    done(true);
  });
}

void FrameLogic::ReportNotRunning(bool quiet) {
  CallThen("get_LastError", {}, [this, quiet](const Reply& last) {
    std::string text = "Die Durchsatzmessung konnte nicht initialisiert werden!";
    if (!last.Text(1).empty()) text += "\n\n" + last.Text(1);
    if (quiet) view_.Diagnostic(text);
    else view_.ShowError(text);
  });
}

void FrameLogic::StartPoll() {
  StopPoll();
  // StopPoll first keeps a single poll timer, so repeated StartPoll calls never stack.
  pollTimer_ = loop_.StartTimer(kPollInterval, true, [this] { Poll("OnTimer"); });
}

void FrameLogic::StopPoll() {
  if (pollTimer_) loop_.StopTimer(pollTimer_);
  pollTimer_ = 0;
}

void FrameLogic::Poll(std::string_view where) {
  // A poll still waiting for its answer is not doubled; the window never waits for it.
  if (pollInFlight_) return;
  // Without a link, the rates show as zero at once and no call is made.
  if (!linked_) return ShowRates(0, 0);
  pollInFlight_ = true;
  CallThen("get_RxBitrate", {}, [this, where](const Reply& rx) {
    if (Failed(rx.hr)) {
      // pollInFlight_ is cleared on every path, so the next tick can poll again.
      pollInFlight_ = false;
      Report(where, rx.hr);
      return ShowRates(0, 0);
    }
    // The rates are read one after the other; rx travels into the tx callback so both show
    // together.
    CallThen("get_TxBitrate", {}, [this, where, rxBytes = rx.Int(0)](const Reply& tx) {
      pollInFlight_ = false;
      if (Failed(tx.hr)) {
        Report(where, tx.hr);
        return ShowRates(0, 0);
      }
      ShowRates(rxBytes, tx.Int(0));
    });
  });
}

void FrameLogic::ShowRates(std::int32_t rx, std::int32_t tx) {
  // The rates arrive in bytes, and Kbits converts them. The scale is fed before MakeDisplayValues
  // reads its maxima.
  scale_.Feed(Kbits(rx), Kbits(tx));
  view_.SetTooltip(TooltipText(rx, tx));
  history_.Add({Kbits(rx), Kbits(tx)});
  DisplayValues values = MakeDisplayValues(rx, tx, online_, profile_.mode, scale_.maxRx(), scale_.maxTx());
  // While the compact graph is on show, the view updates on every poll even when the values are
  // unchanged.
  const bool graphShown = display_ == Display::Compact && (profile_.displayFlags & kCompactGraph);
  const bool changed = !(values == values_);
  values_ = std::move(values);
  // Values are stored even while nothing is shown, so Evaluate can draw them as soon as a display
  // appears.
  if (display_ != Display::None && (changed || graphShown)) view_.UpdateDisplay(values_);
}

void FrameLogic::Evaluate() {
  // WantedDisplay also receives the current display, so the choice may depend on it.
  const Display want = WantedDisplay(profile_.displayFlags, profile_.mode, online_, display_);
  if (want == display_) return;
  display_ = want;
  view_.ShowDisplay(want);
  // Hiding trims memory; showing draws the stored values at once.
  if (want == Display::None) view_.TrimMemory();
  else view_.UpdateDisplay(values_);
}

void FrameLogic::Report(std::string_view where, HRESULT hr) {
  view_.Diagnostic(DiagnosticLine(where, hr));
  // Only a lost connection drops the link; other failures are just logged.
  if (ConnectionLost(hr)) Release();
}

void FrameLogic::Release() { linked_ = false; }

void FrameLogic::OnRasNotify(std::int32_t /*connected*/, std::int32_t count) {
  // Notifications are ignored in LAN mode and while unlinked.
  if (!linked_ || profile_.mode == LAN) return;
  StopPoll();
  // Satellite mode polls even with no connection; in RAS mode zero connections stop the polling
  // and reset the tooltip.
  if (count != 0 || profile_.mode == Satellite) StartPoll();
  else view_.SetTooltip(kTitle);
  // A further connection while already online changes nothing more: no poll and no re-evaluation.
  if (online_ && count != 0) return;
  if (online_ != (count != 0)) view_.OnlineChanged(count != 0);
  online_ = count != 0;
  Poll("OnRasNotify");
  if (visibilityTimer_) loop_.StopTimer(visibilityTimer_);
  // Each change restarts the delay, so the display is evaluated once, kVisibilityDelay after the
  // last notification.
  visibilityTimer_ = loop_.StartTimer(kVisibilityDelay, false, [this] {
    visibilityTimer_ = 0;
    Evaluate();
  });
}

void FrameLogic::OnModeChanged(std::int32_t mode) {
  // When not linked, the whole initialisation runs instead of this path.
  if (!linked_) return Initialise(false, [](bool) {});
  auto continueWith = [this](bool ok) {
    if (!ok) return;
    if (profile_.mode == RAS) {
      CallThen("get_nRasConnected", {}, [this](const Reply& count) {
        if (Failed(count.hr)) return Report("OnModeChanged", count.hr);
        OnRasNotify(0, count.Int(0));
      });
    } else {
      StartPoll();
    }
    Evaluate();
  };
  // The options are read again only when the mode differs; this also updates profile_.mode before
  // continueWith checks it.
  if (mode != profile_.mode) ReadOptions(continueWith);
  else continueWith(true);
}

void FrameLogic::OnServiceOwner(bool present) {
  if (!present) {
    Release();
    return;
  }
  // The service came back (restarted or activated again): connect without asking anyone.
  if (started_ && !linked_) Initialise(true, [](bool) {});
}

bool FrameLogic::DisplayChecked() const {
  // With only-while-connected set, the check mark follows the user's switch, not whether a display
  // shows now.
  if (profile_.displayFlags & kOnlyWhileConnected) return profile_.displayFlags & kDisplayOn;
  return display_ != Display::None;
}

void FrameLogic::ToggleDisplay() {
  profile_.displayFlags ^= kDisplayOn;
  Evaluate();
}

void FrameLogic::CloseDisplay(bool remember) {
  // RememberDisplay writes the closed state into the flags; the view is hidden either way.
  if (remember) profile_.displayFlags = RememberDisplay(profile_.displayFlags, Display::None);
  if (display_ == Display::None) return;
  display_ = Display::None;
  view_.ShowDisplay(Display::None);
  view_.TrimMemory();
}

void FrameLogic::ToggleDisplayKind() {
  profile_.displayFlags ^= kCompactWindow;
  // The display is hidden before Evaluate, so the wanted kind differs from the current one and is
  // shown fresh.
  display_ = Display::None;
  view_.ShowDisplay(Display::None);
  Evaluate();
}

void FrameLogic::ToggleCompactOnTop() { profile_.displayFlags ^= kCompactOnTop; }

void FrameLogic::ToggleGraph() { profile_.displayFlags ^= kCompactGraph; }

void FrameLogic::RunConnectionTest() {
  // A result still on show, or a check still running, takes no second press.
  if (testShowing()) return;
  auto finish = [this](bool passed) {
    view_.ShowTestResult(passed);
    testTimer_ = loop_.StartTimer(kTestFeedback, false, [this] {
      testTimer_ = 0;
      view_.ResetTestResult();
    });
    if (!passed) view_.AskFullTest();
  };
  // Unlinked counts as a failed test, and no call is made.
  if (!linked_) return finish(false);
  testInFlight_ = true;
  CallThen("CheckDSL", {}, [this, finish](const Reply& reply) {
    testInFlight_ = false;
    // The failure is logged under IsDslAlive, although the call is CheckDSL.
    if (Failed(reply.hr)) Report("IsDslAlive", reply.hr);
    // Only exactly S_OK passes; any other success code fails the test.
    finish(reply.hr == S_OK);
  });
}

void FrameLogic::ApplyOptions(bool scaleReset, std::function<void(bool restartNeeded)> done) {
  // A missing link gets one non-quiet connect. If that fails, the display is still refreshed and
  // done gets false.
  if (linked_) return PutOptions(scaleReset, std::move(done));
  Connect(false, [this, scaleReset, done = std::move(done)](bool ok) {
    if (ok) return PutOptions(scaleReset, done);
    AfterApply(scaleReset);
    done(false);
  });
}

void FrameLogic::PutOptions(bool scaleReset, std::function<void(bool restartNeeded)> done) {
  // SetMode gets the adapter of the current mode, or an empty string in RAS mode.
  const std::string service = profile_.mode == LAN         ? profile_.lanAdapter
                              : profile_.mode == Satellite ? profile_.satelliteAdapter
                                                           : std::string();
  const auto bit = [this](std::uint32_t b) { return DispValue{(profile_.accessBits & b) != 0}; };
  // A change the service refuses (no authority, say) is shown: the user believes it applied.
  const auto refused = [this](HRESULT hr) {
    view_.ShowError(WithError("Die Einstellungen konnten nicht übernommen werden.", hr));
  };
  // The trailing get_DslOptimized reads the service's setting, so the optimisation is written only
  // when it differs.
  Sequence({{"put_LAN", {bit(kMultiPc)}},
            {"put_Router", {bit(kRouter)}},
            {"put_SDSL", {bit(kSymmetric)}},
            {"put_LogEnabled", {profile_.logging != 0}},
            {"put_Product", {profile_.product}},
            {"put_TapiMonitor", {profile_.tapiMonitor != 0}},
            {"get_DslOptimized"}},
           "OnPropNotification",
           [this, scaleReset, service, refused, done = std::move(done)](std::optional<std::vector<Reply>> r) {
             if (!r) {
               refused(sequenceFailure_);
               AfterApply(scaleReset);
               return done(false);
             }
             // The restart flag decides both whether put_DslOptimized is sent and what done
             // reports.
             const bool restart = r->back().Bool(0) != (profile_.optimized != 0);
             std::vector<CallStep> rest;
             if (restart) rest.push_back({"put_DslOptimized", {profile_.optimized != 0}});
             rest.push_back({"SetMode", {profile_.mode, service}});
             Sequence(std::move(rest), "OnPropNotification",
                      [this, scaleReset, restart, refused, done](std::optional<std::vector<Reply>> set) {
                        if (!set) {
                          refused(sequenceFailure_);
                          AfterApply(scaleReset);
                          return done(false);
                        }
                        // SetMode is always the last step, so back() holds its code; a success
                        // code other than S_OK still reports not running.
                        const HRESULT mode = set->back().hr;
                        CallThen("get_IsRunning", {}, [this, mode, scaleReset, restart, done](const Reply& running) {
                          if (mode != S_OK || (Succeeded(running.hr) && !running.Bool(0))) ReportNotRunning(false);
                          AfterApply(scaleReset);
                          done(restart);
                        });
                      });
           });
}

void FrameLogic::AfterApply(bool scaleReset) {
  // The scale resets only on request; the stored byte rates are then rebuilt against the new
  // maxima and mode.
  if (scaleReset) scale_.Reset(profile_.product, (profile_.accessBits & kSymmetric) != 0);
  values_ = MakeDisplayValues(values_.rxBytes, values_.txBytes, online_, profile_.mode, scale_.maxRx(), scale_.maxTx());
  Evaluate();
  // Evaluate draws only when the display changes, so this redraw covers a display that stays the
  // same.
  if (display_ != Display::None) view_.UpdateDisplay(values_);
}

void FrameLogic::ReadAdapters(std::int32_t mode, std::function<void(std::vector<AdapterItem>)> done) {
  // Without a link, the list is empty at once.
  if (!linked_) return done({});
  CallThen("GetNicList", {mode}, [this, mode, done = std::move(done)](const Reply& reply) {
    if (Failed(reply.hr)) {
      Report("GetNicList", reply.hr);
      return done({});
    }
    // A missing or mistyped field counts as an empty list, so a short reply yields fewer items
    // instead of failing.
    const auto list = [&reply](std::size_t i) {
      const auto* texts = i < reply.values.size() ? std::get_if<std::vector<std::string>>(&reply.values[i]) : nullptr;
      return texts ? *texts : std::vector<std::string>{};
    };
    const auto services = list(0), descriptions = list(1);
    const auto* addresses = reply.values.size() > 2 ? std::get_if<std::vector<std::int32_t>>(&reply.values[2]) : nullptr;
    std::vector<AdapterItem> items;
    for (std::size_t i = 0; i < services.size(); ++i) {
      // An adapter without a description shows its service name, and a missing address is 0; LAN
      // items add the address through LanAdapterItem.
      const std::string description = i < descriptions.size() ? descriptions[i] : services[i];
      const std::int32_t address = addresses && i < addresses->size() ? (*addresses)[i] : 0;
      items.push_back({services[i], mode == LAN ? LanAdapterItem(description, address) : description});
    }
    done(std::move(items));
  });
}

void FrameLogic::ClearLog() {
  if (!linked_) return;
  // A failure here both logs and shows a dialog.
  CallThen("ClearLog", {std::int32_t{0}}, [this](const Reply& reply) {
    if (Failed(reply.hr)) {
      Report("OnPopupDeleteLog", reply.hr);
      view_.ShowError(WithError("Die Verbindungsdaten konnten nicht gelöscht werden.", reply.hr));
    }
  });
}

void FrameLogic::ShowVolumeLog(const std::filesystem::path& folder) {
  if (!linked_) return;
  CallThen("GetHtmlLog", {}, [this, folder](const Reply& reply) {
    if (Failed(reply.hr)) return Report("GetLog", reply.hr);
    const WrittenPages written =
        WriteVolumePages(folder, {reply.Text(0), reply.Text(1), reply.Text(2), reply.Text(3), reply.Text(4)});
    if (!written.problems.empty()) view_.Diagnostic(written.problems);
    if (written.frame) view_.OpenPage(*written.frame);
  });
}

// Opens at the page stored in the profile.
void FrameLogic::OpenOptionsCommand() { view_.OpenOptions(profile_.optionsPage); }

}  // namespace ratimo::ui
