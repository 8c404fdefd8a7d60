#include "ui/core/frame_logic.h"

#include <algorithm>

#include "common/network_mode.h"
#include "ui/core/error_text.h"
#include "ui/core/rate_text.h"

namespace ratimo::ui {
namespace {

constexpr const char* kTitle = "Orvel Ratimo";
constexpr std::size_t kAdapterChars = 255;

void SetBit(std::uint32_t& bits, std::uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; }

// A service text cut to what the record holds, without splitting a UTF-8 sequence.
std::string AdapterText(std::string text) {
  if (text.size() <= kAdapterChars) return text;
  std::size_t end = kAdapterChars;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

FrameLogic::FrameLogic(IEventLoop& loop, IServicePort& service, IFrameView& view, UiProfile& profile)
    : loop_(loop),
      service_(service),
      view_(view),
      profile_(profile),
      scale_(profile.product, (profile.accessBits & kSymmetric) != 0, profile.maxRx, profile.maxTx) {
  values_ = MakeDisplayValues(0, 0, false, profile_.mode, scale_.maxRx(), scale_.maxTx());
}

FrameLogic::~FrameLogic() {
  *alive_ = false;
  for (auto id : {startTimer_, pollTimer_, visibilityTimer_})
    if (id) loop_.StopTimer(id);
}

void FrameLogic::Start(std::int64_t uptimeMs, bool openOptions) {
  view_.SetTooltip(kTitle);
  startTimer_ = loop_.StartTimer(uptimeMs < kBootQuietMs ? kStartDelayAfterBoot : kStartDelay, false,
                                 [this, openOptions] {
                                   startTimer_ = 0;
                                   started_ = true;
                                   Initialise(false, [this, openOptions](bool ok) {
                                     // Only a service that is not installed ends the start with the
                                     // system; one that is slow at login is tried again next time.
                                     if (!ok && connectFailure_ == REGDB_E_CLASSNOTREG) profile_.startWithSystem = 0;
                                     if (openOptions) OpenOptionsCommand();
                                   });
                                 });
}

void FrameLogic::Stop() {
  if (display_ != Display::None) {
    display_ = Display::None;
    view_.ShowDisplay(Display::None);
  }
  StopPoll();
  for (auto* id : {&startTimer_, &visibilityTimer_}) {
    if (*id) loop_.StopTimer(*id);
    *id = 0;
  }
  Release();
}

void FrameLogic::CallThen(std::string_view member, std::vector<DispValue> in,
                          std::function<void(const Reply&)> then) {
  service_.Call(member, std::move(in), [alive = alive_, then = std::move(then)](Reply reply) {
    if (*alive) then(reply);
  });
}

void FrameLogic::Sequence(std::vector<std::string_view> members, std::string_view where, SequenceDone then) {
  auto run = std::make_shared<SequenceRun>(SequenceRun{std::move(members), where, {}, std::move(then)});
  SequenceStep(run);
}

void FrameLogic::SequenceStep(std::shared_ptr<SequenceRun> run) {
  if (run->replies.size() == run->members.size()) return run->then(std::move(run->replies));
  CallThen(run->members[run->replies.size()], {}, [this, run](const Reply& reply) {
    if (Failed(reply.hr)) {
      Report(run->where, reply.hr);
      return run->then(std::nullopt);
    }
    run->replies.push_back(reply);
    SequenceStep(run);
  });
}

void FrameLogic::Connect(bool quiet, Done done) {
  Release();
  CallThen("Connect", {}, [this, quiet, done = std::move(done)](const Reply& reply) {
    connectFailure_ = reply.hr;
    if (Failed(reply.hr)) {
      const std::string text = WithError("Die Verbindung zum Orvel Ratimo konnte nicht hergestellt werden.", reply.hr);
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
  if (connecting_) return;
  connecting_ = true;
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
  if (linked_) afterConnect(true);
  else Connect(quiet, afterConnect);
}

void FrameLogic::ReadOptions(Done done) {
  Sequence({"get_LAN", "get_Router", "get_SDSL", "get_LogEnabled", "get_TapiMonitor", "get_DslOptimized",
            "get_Service", "get_mode", "get_Product"},
           "GetOptions", [this, done = std::move(done)](std::optional<std::vector<Reply>> r) {
             if (!r) return done(false);
             const auto& v = *r;
             SetBit(profile_.accessBits, kMultiPc, v[0].Bool(0));
             SetBit(profile_.accessBits, kRouter, v[1].Bool(0));
             SetBit(profile_.accessBits, kSymmetric, v[2].Bool(0));
             profile_.logging = v[3].Bool(0);
             profile_.tapiMonitor = v[4].Bool(0);
             profile_.optimized = v[5].Bool(0);
             profile_.mode = std::clamp(v[7].Int(0), 1, 3);
             if (profile_.mode == LAN) profile_.lanAdapter = AdapterText(v[6].Text(0));
             if (profile_.mode == Satellite) profile_.satelliteAdapter = AdapterText(v[6].Text(0));
             const std::int32_t product = v[8].Int(0);
             if (product != profile_.product) scale_.Reset(product, (profile_.accessBits & kSymmetric) != 0);
             profile_.product = product;
             ReadLineConfig(done);
           });
}

void FrameLogic::ReadLineConfig(Done done) {
  CallThen("GetDslConfig", {}, [this, done = std::move(done)](const Reply& reply) {
    if (Failed(reply.hr)) Report("GetDslConfig", reply.hr);
    else if (reply.Bool(3)) {
      line_ = {reply.Int(0), reply.Int(1), reply.Bool(2), true};
      if (line_.downstream < 64 || line_.upstream < 64 || line_.downstream > 8192 || line_.upstream > 8192 ||
          line_.downstream < line_.upstream)
        line_.valid = false;
    }
    done(true);
  });
}

void FrameLogic::AfterOptions(bool quiet, Done done) {
  CallThen("get_IsRunning", {}, [this, quiet, done = std::move(done)](const Reply& running) mutable {
    if (Succeeded(running.hr) && !running.Bool(0)) {
      CallThen("get_LastError", {}, [this, quiet](const Reply& last) {
        std::string text = "Die Durchsatzmessung konnte nicht initialisiert werden!";
        if (!last.Text(1).empty()) text += "\n\n" + last.Text(1);
        if (quiet) view_.Diagnostic(text);
        else view_.ShowError(text);
      });
    }
    if (profile_.mode != RAS) {
      StartPoll();
      Evaluate();
    }
    CallThen("get_nRasConnected", {}, [this](const Reply& count) {
      if (Succeeded(count.hr)) loop_.Post([this, n = count.Int(0), alive = alive_] {
        if (*alive) OnRasNotify(0, n);
      });
    });
    CallThen("get_SetupConfig", {}, [this](const Reply& setup) {
      if (Failed(setup.hr) || !setup.Bool(0)) return;
      scale_.Reset(profile_.product, (profile_.accessBits & kSymmetric) != 0);
      if (profile_.mode == RAS) return;
      CallThen("GetNicList", {profile_.mode}, [this](const Reply& nics) {
        const auto* services = nics.values.empty() ? nullptr : std::get_if<std::vector<std::string>>(&nics.values[0]);
        if (Succeeded(nics.hr) && services && services->size() > 1) view_.OpenOptions(1);
      });
    });
    view_.TrimMemory();
    done(true);
  });
}

void FrameLogic::StartPoll() {
  StopPoll();
  pollTimer_ = loop_.StartTimer(kPollInterval, true, [this] { Poll("OnTimer"); });
}

void FrameLogic::StopPoll() {
  if (pollTimer_) loop_.StopTimer(pollTimer_);
  pollTimer_ = 0;
}

void FrameLogic::Poll(std::string_view where) {
  // A poll still waiting for its answer is not doubled; the window never waits for it.
  if (pollInFlight_) return;
  if (!linked_) return ShowRates(0, 0);
  pollInFlight_ = true;
  CallThen("get_RxBitrate", {}, [this, where](const Reply& rx) {
    if (Failed(rx.hr)) {
      pollInFlight_ = false;
      Report(where, rx.hr);
      return ShowRates(0, 0);
    }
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
  scale_.Feed(Kbits(rx), Kbits(tx));
  view_.SetTooltip(TooltipText(rx, tx));
  history_.Add({Kbits(rx), Kbits(tx)});
  DisplayValues values = MakeDisplayValues(rx, tx, online_, profile_.mode, scale_.maxRx(), scale_.maxTx());
  const bool graphShown = display_ == Display::Compact && (profile_.displayFlags & kCompactGraph);
  const bool changed = !(values == values_);
  values_ = std::move(values);
  if (display_ != Display::None && (changed || graphShown)) view_.UpdateDisplay(values_);
}

void FrameLogic::Evaluate() {
  const Display want = WantedDisplay(profile_.displayFlags, profile_.mode, online_, display_);
  if (want == display_) return;
  display_ = want;
  view_.ShowDisplay(want);
  if (want == Display::None) view_.TrimMemory();
  else view_.UpdateDisplay(values_);
}

void FrameLogic::Report(std::string_view where, HRESULT hr) {
  view_.Diagnostic(DiagnosticLine(where, hr));
  if (ConnectionLost(hr)) Release();
}

void FrameLogic::Release() { linked_ = false; }

void FrameLogic::OnRasNotify(std::int32_t /*connected*/, std::int32_t count) {
  if (!linked_ || profile_.mode == LAN) return;
  StopPoll();
  if (count != 0 || profile_.mode == Satellite) StartPoll();
  else view_.SetTooltip(kTitle);
  if (online_ && count != 0) return;
  online_ = count != 0;
  Poll("OnRasNotify");
  if (visibilityTimer_) loop_.StopTimer(visibilityTimer_);
  visibilityTimer_ = loop_.StartTimer(kVisibilityDelay, false, [this] {
    visibilityTimer_ = 0;
    Evaluate();
  });
}

void FrameLogic::OnModeChanged(std::int32_t mode) {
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
  if (profile_.displayFlags & kOnlyWhileConnected) return profile_.displayFlags & kDisplayOn;
  return display_ != Display::None;
}

void FrameLogic::ToggleDisplay() {
  profile_.displayFlags ^= kDisplayOn;
  Evaluate();
}

void FrameLogic::CloseDisplay(bool remember) {
  if (remember) profile_.displayFlags = RememberDisplay(profile_.displayFlags, Display::None);
  if (display_ == Display::None) return;
  display_ = Display::None;
  view_.ShowDisplay(Display::None);
  view_.TrimMemory();
}

void FrameLogic::ToggleDisplayKind() {
  profile_.displayFlags ^= kCompactWindow;
  display_ = Display::None;
  view_.ShowDisplay(Display::None);
  Evaluate();
}

void FrameLogic::ToggleCompactOnTop() { profile_.displayFlags ^= kCompactOnTop; }

void FrameLogic::ToggleGraph() { profile_.displayFlags ^= kCompactGraph; }

void FrameLogic::RunConnectionTest() {
  if (!linked_) return view_.ShowTestResult(false);
  CallThen("CheckDSL", {}, [this](const Reply& reply) {
    if (Failed(reply.hr)) Report("IsDslAlive", reply.hr);
    view_.ShowTestResult(reply.hr == S_OK);
  });
}

void FrameLogic::OpenOptionsCommand() { view_.OpenOptions(profile_.optionsPage); }

}  // namespace ratimo::ui
