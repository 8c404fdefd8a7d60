// Late-bound calls reach the same members as the C++ interface.
#include "engine_fixture.h"

namespace ratimo {
namespace {

HRESULT Call(IRatmon& object, std::string_view name, std::vector<DispValue> in,
             std::vector<DispValue>& out) {
  const auto* entry = FindDispEntry(RatmonDispatchTable(), name);
  if (!entry) return E_NOTIMPL;
  return entry->invoke(object, in, out);
}

TEST_F(EngineFixture, DispatchTableReachesEveryMember) {
  std::vector<DispValue> out;
  EXPECT_EQ(Call(*engine, "Init", {std::int32_t{LAN}, std::string("eth1")}, out), S_OK);
  EXPECT_EQ(Call(*engine, "get_Service", {}, out), S_OK);
  EXPECT_EQ(std::get<std::string>(out.back()), "eth1");
  EXPECT_EQ(Call(*engine, "get_IsRunning", {}, out), S_OK);
  EXPECT_EQ(std::get<bool>(out.back()), true);
  out.clear();
  EXPECT_EQ(Call(*engine, "GetNicList", {std::int32_t{LAN}}, out), S_OK);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<std::vector<std::string>>(out[0]).size(), 2u);
  out.clear();
  EXPECT_EQ(Call(*engine, "get_LastError", {}, out), S_OK);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(Call(*engine, "put_LogEnabled", {false}, out), S_OK);
  EXPECT_EQ(engine->SetMode(0, ""), S_OK);
  VariantBool enabled = VARIANT_TRUE;
  engine->get_LogEnabled(&enabled);
  EXPECT_EQ(enabled, VARIANT_FALSE);

  std::set<std::int32_t> dispids;
  for (const auto& entry : RatmonDispatchTable()) dispids.insert(entry.dispid);
  EXPECT_EQ(dispids, (std::set<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(EngineFixture, DispatchRejectsMissingOrMistypedArguments) {
  std::vector<DispValue> out;
  EXPECT_EQ(Call(*engine, "SetMode", {std::int32_t{1}}, out), E_INVALIDARG);
  EXPECT_EQ(Call(*engine, "SetMode", {std::string("1"), std::string("")}, out), E_INVALIDARG);
  EXPECT_EQ(Call(*engine, "WriteLog", {std::int32_t{0}}, out), E_INVALIDARG);
  EXPECT_EQ(Call(*engine, "NoSuchMember", {}, out), E_NOTIMPL);
}

}  // namespace
}  // namespace ratimo
