// Late-bound calls reach the same members as the C++ interface.
#include "engine_fixture.h"

namespace ratimo {
namespace {

// Looks the member up by name in the dispatch table. An unknown name yields E_NOTIMPL without
// touching the object; otherwise the entry's invoke result is returned unchanged and any values it
// produces are appended to out.
HRESULT Call(IRatmon& object, std::string_view name, std::vector<DispValue> in,
             std::vector<DispValue>& out) {
  const auto* entry = FindDispEntry(RatmonDispatchTable(), name);
  if (!entry) return E_NOTIMPL;
  return entry->invoke(object, in, out);
}

// Records each call with its arguments and answers with values no default could give, so a
// table entry bound to the wrong member or with its values out of order shows.
class RecordingEngine final : public IRatmon {
 public:
  HRESULT Init(std::int32_t mode, const std::string& service) override { return Note("Init " + std::to_string(mode) + " " + service); }
  HRESULT SetMode(std::int32_t mode, const std::string& service) override {
    return Note("SetMode " + std::to_string(mode) + " " + service);
  }
  // The leading digits of each answer match the dispid its table case expects (3001 for dispid 3,
  // 4001 for 4, and so on), so a value delivered through the wrong entry shows at once.
  HRESULT get_RxBitrate(std::int32_t* value) override { *value = 3001; return Note("get_RxBitrate"); }
  HRESULT get_TxBitrate(std::int32_t* value) override { *value = 4001; return Note("get_TxBitrate"); }
  HRESULT get_IsRunning(VariantBool* running) override { *running = VARIANT_TRUE; return Note("get_IsRunning"); }
  HRESULT get_mode(std::int32_t* mode) override { *mode = 6001; return Note("get_mode"); }
  HRESULT get_Service(std::string* service) override { *service = "svc7"; return Note("get_Service"); }
  // The three lists hold one, two and three items, so values returned in the wrong order already
  // fail the comparison by size.
  HRESULT GetNicList(std::int32_t mode, std::vector<std::string>* services, std::vector<std::string>* descriptions,
                     std::vector<std::int32_t>* addresses) override {
    *services = {"s8"};
    *descriptions = {"d8", "e8"};
    *addresses = {8, 9, 10};
    return Note("GetNicList " + std::to_string(mode));
  }
  HRESULT GetHtmlLog(std::string* frame, std::string* nameMonthLog, std::string* monthLog, std::string* nameLog,
                     std::string* log) override {
    *frame = "f";
    *nameMonthLog = "nm";
    *monthLog = "m";
    *nameLog = "nl";
    *log = "l";
    return Note("GetHtmlLog");
  }
  HRESULT ClearLog(std::int32_t preserveMonths) override { return Note("ClearLog " + std::to_string(preserveMonths)); }
  HRESULT get_LogEnabled(VariantBool* enabled) override { *enabled = VARIANT_TRUE; return Note("get_LogEnabled"); }
  // The note records the numeric VariantBool, so the case for this entry expects
  // to_string(VARIANT_TRUE), which is what a true argument must have become.
  HRESULT put_LogEnabled(VariantBool enabled) override { return Note("put_LogEnabled " + std::to_string(enabled)); }
  HRESULT get_LastError(std::int32_t* code, std::string* text) override {
    *code = 12001;
    *text = "Fehler 12";
    return Note("get_LastError");
  }
  HRESULT WriteLog(std::uint32_t reserved) override { return Note("WriteLog " + std::to_string(reserved)); }

  // Public so that each case can check that exactly one member ran, and with exactly these
  // arguments.
  std::vector<std::string> calls;

 private:
  // S_FALSE, not S_OK: the HRESULT must come back unchanged, not be made up by the invoker.
  HRESULT Note(std::string call) {
    calls.push_back(std::move(call));
    return S_FALSE;
  }
};

TEST(RatmonDispatch, EveryEntryReachesItsMemberWithItsArgumentsAndReturnsItsValuesInOrder) {
  using Strings = std::vector<std::string>;
  using Numbers = std::vector<std::int32_t>;
  struct Case {
    std::string_view name;
    std::int32_t dispid;
    std::vector<DispValue> in;
    std::string call;
    std::vector<DispValue> out;
  };
  // get_LogEnabled and put_LogEnabled share dispid 11, as the read and the write of one property;
  // every other entry has its own dispid.
  const Case cases[] = {
      {"Init", 1, {std::int32_t{2}, std::string("eth1")}, "Init 2 eth1", {}},
      {"SetMode", 2, {std::int32_t{3}, std::string("dvb0")}, "SetMode 3 dvb0", {}},
      {"get_RxBitrate", 3, {}, "get_RxBitrate", {std::int32_t{3001}}},
      {"get_TxBitrate", 4, {}, "get_TxBitrate", {std::int32_t{4001}}},
      {"get_IsRunning", 5, {}, "get_IsRunning", {true}},
      {"get_mode", 6, {}, "get_mode", {std::int32_t{6001}}},
      {"get_Service", 7, {}, "get_Service", {std::string("svc7")}},
      {"GetNicList", 8, {std::int32_t{2}}, "GetNicList 2", {Strings{"s8"}, Strings{"d8", "e8"}, Numbers{8, 9, 10}}},
      {"GetHtmlLog", 9, {}, "GetHtmlLog",
       {std::string("f"), std::string("nm"), std::string("m"), std::string("nl"), std::string("l")}},
      {"ClearLog", 10, {std::int32_t{4}}, "ClearLog 4", {}},
      {"get_LogEnabled", 11, {}, "get_LogEnabled", {true}},
      {"put_LogEnabled", 11, {true}, "put_LogEnabled " + std::to_string(VARIANT_TRUE), {}},
      {"get_LastError", 12, {}, "get_LastError", {std::int32_t{12001}, std::string("Fehler 12")}},
      {"WriteLog", 13, {std::uint32_t{77}}, "WriteLog 77", {}},
  };
  // Since the counts are equal and every case is found under a distinct name, no table entry goes
  // untested.
  ASSERT_EQ(RatmonDispatchTable().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const auto* entry = FindDispEntry(RatmonDispatchTable(), c.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dispid, c.dispid);
    // A fresh engine for each case, so calls holds only what this entry invoked.
    RecordingEngine engine;
    std::vector<DispValue> out;
    // S_FALSE is what Note returns, so this shows the invoker passes the member's HRESULT through
    // unchanged.
    EXPECT_EQ(entry->invoke(engine, c.in, out), S_FALSE);
    EXPECT_EQ(engine.calls, std::vector<std::string>{c.call});
    // out is compared as a whole, so an extra, missing, reordered or differently typed value
    // fails.
    EXPECT_EQ(out, c.out);
  }
}

// The real engine behind the table: a set-up and the values it reports come through.
TEST_F(EngineFixture, DispatchTableDrivesTheEngine) {
  std::vector<DispValue> out;
  // The fixture lists eth10 and eth1 as LAN adapters; Init selects eth1 by its service name.
  EXPECT_EQ(Call(*engine, "Init", {std::int32_t{LAN}, std::string("eth1")}, out), S_OK);
  EXPECT_EQ(Call(*engine, "get_Service", {}, out), S_OK);
  // Init appends no values, so the service is the last element of out.
  EXPECT_EQ(std::get<std::string>(out.back()), "eth1");
  out.clear();
  EXPECT_EQ(Call(*engine, "GetNicList", {std::int32_t{LAN}}, out), S_OK);
  ASSERT_EQ(out.size(), 3u);
  // Two service names, one for each LAN adapter the fixture scripts.
  EXPECT_EQ(std::get<std::vector<std::string>>(out[0]).size(), 2u);
  EXPECT_EQ(Call(*engine, "put_LogEnabled", {false}, out), S_OK);
  VariantBool enabled = VARIANT_TRUE;
  // Read through the C++ interface rather than the table, starting from VARIANT_TRUE, so only a
  // write by put_LogEnabled can make this false.
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_FALSE);
}

TEST_F(EngineFixture, DispatchRejectsMissingOrMistypedArguments) {
  std::vector<DispValue> out;
  // Only one argument, where SetMode takes two.
  EXPECT_EQ(Call(*engine, "SetMode", {std::int32_t{1}}, out), E_INVALIDARG);
  // A string where the integer mode belongs; no conversion is attempted.
  EXPECT_EQ(Call(*engine, "SetMode", {std::string("1"), std::string("")}, out), E_INVALIDARG);
  // WriteLog takes an unsigned value, and a signed value of the same number is still refused.
  EXPECT_EQ(Call(*engine, "WriteLog", {std::int32_t{0}}, out), E_INVALIDARG);
  // The table has no such name, so Call returns without invoking anything.
  EXPECT_EQ(Call(*engine, "NoSuchMember", {}, out), E_NOTIMPL);
}

}  // namespace
}  // namespace ratimo
