// How the access test counts what the concentrators answered: offers to the plain and the
// service requests, sessions granted and refused, and sessions ended from either side.
#include <gtest/gtest.h>

#include <cstring>

#include "check/core/discovery_store.h"

namespace ratimo::check {
namespace {

void SetTag(PadxTag& tag, std::uint16_t type, const std::string& text) {
  tag.type = type;
  tag.length = static_cast<std::uint16_t>(text.size());
  std::memcpy(tag.value, text.data(), text.size());
}

PadxRecord Frame(std::uint32_t code, std::uint8_t concentrator, std::uint16_t session = 0) {
  PadxRecord record{};
  record.code = code;
  record.acAddress[0] = 0x02;
  record.acAddress[5] = concentrator;
  record.sessionId = session;
  return record;
}

PadxRecord Offer(std::uint8_t concentrator, const std::string& hostUniq, const std::string& name = "AC") {
  PadxRecord record = Frame(PADX_CODE_PADO, concentrator);
  SetTag(record.hostUniq, PADX_TAG_HOST_UNIQ, hostUniq);
  SetTag(record.acName, PADX_TAG_AC_NAME, name);
  SetTag(record.serviceNames[0], PADX_TAG_SERVICE_NAME, "Test");
  return record;
}

TEST(DiscoveryStore, OffersAreCountedPerConcentratorAndKindAndTheRecordIsClearedForTheNext) {
  DiscoveryStore store;
  for (const char* hostUniq : {"LineProbe MP 1/5", "LineProbe MP 2/5", "LineProbe Service"}) {
    PadxRecord record = Offer(1, hostUniq, "Erster");
    store.Take(record);
    EXPECT_EQ(record.serviceNames[0].type, 0) << "the next offer would add to this one's services";
    EXPECT_EQ(record.code, PADX_CODE_PADO);
  }
  PadxRecord second = Offer(2, "LineProbe MP 1/5", "");
  store.Take(second);
  PadxRecord nobody = Offer(0, "LineProbe MP 1/5");
  std::memset(nobody.acAddress, 0, 6);
  store.Take(nobody);

  const auto all = store.Concentrators();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Name(), "Erster");
  EXPECT_EQ(all[0].plainOffers, 2);
  EXPECT_EQ(all[0].serviceOffers, 1);
  EXPECT_EQ(all[0].Services(), std::vector<std::string>{"Test"});
  EXPECT_EQ(all[1].Name(), "AC=???");
  EXPECT_TRUE(store.AnyOffer());
}

TEST(DiscoveryStore, AtMostSixteenConcentratorsAreKept) {
  DiscoveryStore store;
  for (int i = 1; i <= 20; ++i) {
    PadxRecord record = Offer(static_cast<std::uint8_t>(i), "LineProbe MP 1/5");
    store.Take(record);
  }
  EXPECT_EQ(store.Found(), DiscoveryStore::kSlots);
}

TEST(DiscoveryStore, SessionsGrantedRefusedAndEnded) {
  DiscoveryStore store;
  PadxRecord offer = Offer(1, "LineProbe MP 1/5", "RigAC");
  store.Take(offer);
  // Granted: 5, 5 again (counted once), 6, 7, and an eighth beyond the three a concentrator keeps.
  for (std::uint16_t id : {5, 5, 6, 7}) {
    PadxRecord pads = Frame(PADX_CODE_PADS, 1, id);
    store.Take(pads);
    EXPECT_EQ(pads.sessionId, id) << "the caller's record keeps its session";
  }
  EXPECT_EQ(store.Concentrators()[0].sessions, (std::vector<std::uint16_t>{5, 6, 7}));
  EXPECT_EQ(store.OpenSessions(), 3);
  // Refused: an error tag, or no session number.
  PadxRecord refused = Frame(PADX_CODE_PADS, 1, 9);
  SetTag(refused.error, PADX_TAG_AC_SYSTEM_ERROR, "Keine Sitzung frei");
  store.Take(refused);
  PadxRecord zero = Frame(PADX_CODE_PADS, 1, 0);
  store.Take(zero);
  const auto refusals = store.TakeRefusals();
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].concentrator, "RigAC");
  EXPECT_EQ(refusals[0].reason, "Keine Sitzung frei");
  EXPECT_EQ(refusals[1].reason, "keine Sitzungsnummer");
  EXPECT_TRUE(store.TakeRefusals().empty());
  EXPECT_EQ(store.OpenSessions(), 3);

  // Ended by us and then again by the concentrator: counted once. A PADT for a session we
  // never had changes nothing.
  PadxRecord ours = Frame(PADX_CODE_PADT, 1, 5);
  store.SessionEnded(ours);
  store.Take(ours);
  PadxRecord stranger = Frame(PADX_CODE_PADT, 1, 99);
  store.Take(stranger);
  EXPECT_EQ(store.OpenSessions(), 2);
  store.SessionEnded(Frame(PADX_CODE_PADT, 1, 6));

  // While the login's session is up, the concentrator ending the last open session is news.
  store.SetLoginSessionUp(true);
  EXPECT_FALSE(store.TakeUnexpectedEnd());
  PadxRecord last = Frame(PADX_CODE_PADT, 1, 7);
  store.Take(last);
  EXPECT_TRUE(store.TakeUnexpectedEnd());
  EXPECT_FALSE(store.TakeUnexpectedEnd());
}

}  // namespace
}  // namespace ratimo::check
