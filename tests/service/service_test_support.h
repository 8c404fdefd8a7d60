// Helpers shared by the service's tests: a private registry and folder, a scriptable engine,
// a telephony monitor and an event recorder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/iratimo.h"
#include "common/iratmon.h"
#include "platform/registry/registry.h"
#include "service/core/telephony_monitor.h"

namespace ratimo::test {

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::unique_ptr<Registry> OpenRegistry(const TempFolder& folder);

// An engine that records its calls and answers what the test sets.
class FakeEngine final : public IRatmon {
 public:
  HRESULT Init(std::int32_t mode, const std::string& service) override;
  HRESULT SetMode(std::int32_t mode, const std::string& service) override;
  HRESULT get_RxBitrate(std::int32_t* value) override;
  HRESULT get_TxBitrate(std::int32_t* value) override;
  HRESULT get_IsRunning(VariantBool* running) override;
  HRESULT get_mode(std::int32_t* mode) override;
  HRESULT get_Service(std::string* service) override;
  HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services,
                     std::vector<std::string>* descriptions, std::vector<std::int32_t>* addresses) override;
  HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog,
                     std::string* nameLog, std::string* log) override;
  HRESULT ClearLog(std::int32_t preserveMonths) override;
  HRESULT get_LogEnabled(VariantBool* enabled) override;
  HRESULT put_LogEnabled(VariantBool enabled) override;
  HRESULT get_LastError(std::int32_t* errorCode, std::string* text) override;
  HRESULT WriteLog(std::uint32_t reserved) override;

  // What the engine answers.
  HRESULT initResult = S_OK;
  HRESULT setModeResult = S_OK;
  HRESULT logEnabledResult = S_OK;
  std::int32_t rx = 1234, tx = 567;
  // Empty: the engine measures what it was asked for; else this adapter (its fallback).
  std::string measuredService;

  // What it was asked.
  std::vector<std::string> calls;  // "Init 2 eth0", "SetMode 1 x", "GetNicList 1", ...
  std::int32_t mode = 0;
  std::string service;
  VariantBool logEnabled = VARIANT_FALSE;
};

class FakeTelephony final : public ITelephonyMonitor {
 public:
  bool Start(FailedDialHandler onFailedDial) override;
  void Stop() override;
  bool Running() const override { return running; }
  // A failed dial on one of its lines.
  void FailDial(std::uint32_t mode = 0) { handler(mode); }

  bool running = false;
  int starts = 0;
  FailedDialHandler handler;
};

class EventRecorder final : public IRatimoEvents {
 public:
  void RasNotify(std::int32_t connected, std::int32_t count) override;
  void Shutdown() override;
  void RasError(std::int32_t source) override;
  void ModeChanged(std::int32_t mode) override;
  // "RasNotify 1 2", "RasError 0", "ModeChanged 3"
  std::vector<std::string> events;
};

}  // namespace ratimo::test
