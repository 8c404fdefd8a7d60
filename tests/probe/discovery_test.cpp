// PPPoE discovery through the library on an in-memory link with a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "probe/wire/pppoe.h"
#include "tests/probe/probe_fixture.h"

using namespace ratimo::test;
namespace pp = ratimo::probe::wire::pppoe;

namespace {

// Builds the text from the tag's value and length alone, so the value needs no terminator and a
// zero length gives an empty string.
std::string Text(const PadxTag& tag) { return std::string(reinterpret_cast<const char*>(tag.value), tag.length); }

// What one discovery callback was given.
struct Reported {
  // The record the callback was handed, compared with the fixture's own record to tell whose
  // report it was.
  const PadxRecord* record;
  std::uint32_t code;
  std::uint16_t sessionId;
  MacAddress concentrator;
  std::string acName;
  std::string error;
};

// Report is a plain function with no context argument, so everything it sees goes into this shared
// list; the mutex guards it between Report and Reports.
std::mutex reportedMutex;
// Global, so SetUp empties it before every test.
std::vector<Reported> reported;

// Copies the record's fields at callback time, because the library keeps writing into the same
// record later.
void Report(PadxRecord* record) {
  MacAddress concentrator;
  // acAddress is a plain byte array; copying it into a MacAddress lets the PADT test compare it
  // with the expected sender.
  std::copy(std::begin(record->acAddress), std::end(record->acAddress), concentrator.begin());
  std::lock_guard lock(reportedMutex);
  reported.push_back(
      {record, record->code, record->sessionId, concentrator, Text(record->acName), Text(record->error)});
}

// Returns a copy taken under the lock, so callers can walk it without holding the mutex while
// reports keep arriving.
std::vector<Reported> Reports() {
  std::lock_guard lock(reportedMutex);
  return reported;
}

// A PADO with session 0 that carries AC-Name first, then Service-Name "internet", then any `extra`
// tags in the given order, sent from kAcMac unless `from` says otherwise.
Frame Pado(const char* acName, std::vector<Tag> extra = {}, const MacAddress& from = kAcMac) {
  std::vector<Tag> tags = {{pp::kAcName, TagValue(acName)}, {pp::kServiceName, TagValue("internet")}};
  tags.insert(tags.end(), extra.begin(), extra.end());
  return DiscoveryFrame(pp::kPado, 0, tags, from);
}

class Discovery : public ::testing::Test, public ProbeOnFakeLink {
 protected:
  // Each test starts with no reports and the fake adapter opened with Report as the discovery
  // callback.
  void SetUp() override {
    {
      std::lock_guard lock(reportedMutex);
      reported.clear();
    }
    char description[80];
    ASSERT_EQ(library->CheckInit(Report, "fake0", description, sizeof description), 0);
    EXPECT_STREQ(description, "Fake Ethernet");
  }
  // The concentrator answers every PADI with `offers` and every PADR with `confirmation`.
  void Answer(std::vector<Frame> offers, std::vector<Frame> confirmations = {}) {
    // The lambda captures both lists by value, so the frames stay valid after Answer returns and
    // until the next Answer replaces the peer.
    link->SetPeer([offers, confirmations](const Frame& sent, ratimo::rawether::FakeLink& l) {
      // Byte 15 is the PPPoE code field (14 bytes of Ethernet header, then version/type); a sent
      // frame that is neither PADI nor PADR gets no reply.
      const auto& replies = sent[15] == pp::kPadi ? offers : sent[15] == pp::kPadr ? confirmations : std::vector<Frame>{};
      for (const auto& r : replies) l.Deliver(r);
    });
  }
  // Value-initialised, so every slot, code and session starts at zero in each test.
  PadxRecord record{};
};

TEST_F(Discovery, PadiWithoutTextsCarriesAnEmptyServiceAndTheMacAsHostUniq) {
  // The 3-byte AC-Cookie shows up as acCookie.length 3 below.
  Answer({Pado("AC-1", {{pp::kAcCookie, {1, 2, 3}}})});
  record.code = 0;
  auto [result, waited] = RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); });
  EXPECT_EQ(result, 0);
  // The expected PADI: broadcast, with the Service-Name tag empty because no service text was
  // given and the Host-Uniq holding the sender's MAC.
  const Frame padi = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88, 0x63, 0x11, 0x09, 0x00,
                      0x00, 0x00, 0x0e, 0x01, 0x01, 0x00, 0x00, 0x01, 0x03, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
  ASSERT_EQ(link->Sent().size(), 1u);
  EXPECT_EQ(link->Sent()[0], padi);
  EXPECT_EQ(record.code, pp::kPado);
  EXPECT_EQ(Text(record.acName), "AC-1");
  EXPECT_EQ(record.acName.type, pp::kAcName);
  EXPECT_EQ(Text(record.serviceNames[0]), "internet");
  EXPECT_EQ(record.acCookie.length, 3);
  EXPECT_EQ(0, std::memcmp(record.acAddress, kAcMac.data(), 6));
  // An offer has no session yet, so the PADO leaves sessionId at 0.
  EXPECT_EQ(record.sessionId, 0);
  // One offer gives exactly one report.
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(Discovery, PadrEchoesCookieAndRelayIdAfterHostUniqAndPadsGivesTheSession) {
  Answer({Pado("AC-1", {{pp::kAcCookie, {0xc0, 0x0c}}, {pp::kRelaySessionId, {0x77}}})},
         {DiscoveryFrame(pp::kPads, 0x1234, {{pp::kServiceName, TagValue("internet")}})});
  record.code = 1;
  // The PADI comes first so the record learns the concentrator, its cookie and its relay id, which
  // the PADR must echo.
  ASSERT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, "internet", nullptr); }).first, 0);
  record.code = 1;
  ASSERT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADR, "internet", "hu"); }).first, 0);
  // The expected PADR goes unicast to the concentrator, with Service-Name, then Host-Uniq "hu",
  // then the echoed AC-Cookie and Relay-Session-Id.
  const Frame padr = {0x02, 0x00, 0x00, 0x00, 0x00, 0xac, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88, 0x63, 0x11, 0x19,
                      0x00, 0x00, 0x00, 0x1d, 0x01, 0x01, 0x00, 0x08, 'i',  'n',  't',  'e',  'r',  'n',  'e',  't',
                      0x01, 0x03, 0x00, 0x02, 'h',  'u',  0x01, 0x04, 0x00, 0x02, 0xc0, 0x0c, 0x01, 0x10, 0x00, 0x01,
                      0x77};
  ASSERT_EQ(link->Sent().size(), 2u);
  EXPECT_EQ(link->Sent()[1], padr);
  EXPECT_EQ(record.code, pp::kPads);
  EXPECT_EQ(record.sessionId, 0x1234);

  // 0x1A7 has the low byte 0xA7, the PADT code; the frame below reuses the record's concentrator
  // and session 0x1234 and carries no tags.
  ASSERT_EQ(library->PadxTest(&record, 0x1A7, nullptr, nullptr), 0);  // only the low byte counts
  const Frame padt = {0x02, 0x00, 0x00, 0x00, 0x00, 0xac, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88, 0x63,
                      0x11, 0xa7, 0x12, 0x34, 0x00, 0x00};
  EXPECT_EQ(link->Sent().back(), padt);
}

TEST_F(Discovery, WaitsLongBelowTenRepliesAndShortFromTen) {
  Answer({Pado("AC-1"), Pado("AC-2")});
  record.code = 3;
  auto [result, waited] = RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); });
  EXPECT_EQ(result, 0);
  // With record.code 3 and only two offers, the call waits the full 5000 until the two reports
  // arrive.
  EXPECT_EQ(waited, 5000);
  EXPECT_EQ(record.code, pp::kPado);
  EXPECT_EQ(Reports().size(), 2u);

  record.code = 12;
  // Asking for 12 answers, ten or more, gives the shorter 1000 wait.
  EXPECT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); }).second, 1000);

  record.code = 2;  // the second answer wakes the caller at once
  EXPECT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); }).second, 0);
}

TEST_F(Discovery, ASurplusOfferDoesNotAnswerTheNextRequest) {
  Answer({Pado("AC-1"), Pado("AC-2")});
  record.code = 1;
  // One answer was asked for, so the first of the two offers wakes the call at once.
  EXPECT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); }).second, 0);
  Answer({});
  record.code = 1;
  auto [result, waited] = RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); });
  EXPECT_EQ(result, 0);
  // AC-2's offer, left over from the previous request, did not count as an answer here, so the
  // call waited the full time and the record's code ended at 0.
  EXPECT_EQ(waited, 5000);
  EXPECT_EQ(record.code, 0u);
}

TEST_F(Discovery, RefusedCallsSendNothing) {
  // A null record and code 0x01, which is not a request, are both refused before anything is sent.
  EXPECT_EQ(library->PadxTest(nullptr, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_REFUSED);
  EXPECT_EQ(library->PadxTest(&record, 0x01, nullptr, nullptr), PADX_RESULT_REFUSED);
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, std::string(1491, 's').c_str(), nullptr),
            PADX_RESULT_TAGS_TOO_LONG);
  // 1490 fits alone, but not with the Host-Uniq holding the MAC.
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, std::string(1490, 's').c_str(), nullptr),
            PADX_RESULT_TAGS_TOO_LONG);
  link->SetCarrier(ratimo::rawether::Carrier::kDown);
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_LINK_DOWN);
  // An unknown carrier is not taken as down, so the call gets as far as the send, which the fake
  // then fails.
  link->SetCarrier(ratimo::rawether::Carrier::kUnknown);
  link->SetSendFails(true);
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_SEND_FAILED);
  // Not one of the calls above left a frame in Sent, not even the one whose send was attempted.
  EXPECT_TRUE(link->Sent().empty());

  // The first CheckDeInit closes the adapter and returns 1; the second finds nothing open and
  // returns 0.
  EXPECT_EQ(library->CheckDeInit(), 1);
  EXPECT_EQ(library->CheckDeInit(), 0);
  EXPECT_EQ(library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr), PADX_RESULT_NOT_OPEN);
}

TEST_F(Discovery, MalformedAndForeignFramesAreDropped) {
  Frame overlongTag = Pado("AC-1");
  // Byte 23 is the low byte of the first tag's length, so AC-Name now runs past the frame's end.
  overlongTag[23] = 0x20;  // the AC-Name claims 32 bytes
  Frame lengthPastFrame = Pado("AC-2");
  // Byte 19 is the low byte of the PPPoE payload length, which now claims one byte more than the
  // frame holds.
  lengthPastFrame[19] += 1;
  // A PADS from an address that never made an offer.
  const Frame strangerPads = DiscoveryFrame(pp::kPads, 0x99, {}, {0x02, 0, 0, 0, 0, 0x66});
  Answer({overlongTag, lengthPastFrame, strangerPads});
  record.code = 0;
  // Since none of the three frames is usable, the call times out after the full 5000.
  EXPECT_EQ(RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); }).second, 5000);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(record.code, 0u);
  // Not even the tag type was stored from the dropped frames.
  EXPECT_EQ(record.acName.type, 0);
}

TEST_F(Discovery, RefusingPadsLeavesNoSession) {
  // The two ways a PADS refuses: it carries a Service-Name-Error tag, or it names session 0.
  const struct {
    const char* what;
    Frame pads;
    std::uint16_t errorType;
  } refusals[] = {
      {"error tag", DiscoveryFrame(pp::kPads, 0x55, {{pp::kServiceNameError, TagValue("no such service")}}),
       pp::kServiceNameError},
      {"session 0", DiscoveryFrame(pp::kPads, 0, {{pp::kServiceName, TagValue("x")}}), 0},
  };
  for (const auto& [what, pads, errorType] : refusals) {
    Answer({Pado("AC-1")}, {pads});
    record.code = 0;
    // The PADI step learns the concentrator, so the PADR below can go to it.
    RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, "x", nullptr); });
    record.code = 0;
    RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADR, "x", nullptr); });
    // The PADS is still taken as the answer, but it leaves no session, and error.type holds the
    // error tag's type or 0.
    EXPECT_EQ(record.code, pp::kPads) << what;
    EXPECT_EQ(record.sessionId, 0) << what;
    EXPECT_EQ(record.error.type, errorType) << what;
  }
}

TEST_F(Discovery, EveryPadtIsReportedAndOnlyTheCurrentSessionsEndsTheRecord) {
  const MacAddress kOtherAc{0x02, 0x00, 0x00, 0x00, 0x00, 0xbb};
  // A PADS with session 0x42 and no tags opens the session that the PADTs below are measured
  // against.
  Answer({Pado("AC-1")}, {DiscoveryFrame(pp::kPads, 0x42, {})});
  RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); });
  RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADR, nullptr, nullptr); });
  ASSERT_EQ(record.sessionId, 0x42);
  const struct {
    const char* what;
    std::uint16_t session;
    MacAddress from;
    bool inRecord;       // reported in the caller's record, which then shows the PADT
    const char* acName;  // what the report names as the concentrator
  } padts[] = {
      {"an earlier session of the same concentrator", 0x41, kAcMac, false, "AC-1"},
      {"a session of another concentrator", 0x42, kOtherAc, false, ""},
      {"the record's own session", 0x42, kAcMac, true, "AC-1"},
  };
  // The record's own session comes last, so the earlier cases still see the record at PADS.
  for (const auto& padt : padts) {
    const std::size_t before = Reports().size();
    // Each PADT carries a Generic-Error holding the case's text, which the report must show as its
    // error.
    link->Deliver(DiscoveryFrame(pp::kPadt, padt.session, {{pp::kGenericError, TagValue(padt.what)}}, padt.from));
    // Waits until the library has handled the frame, so its report is already in the list.
    link->WaitDelivered();
    const auto all = Reports();
    ASSERT_EQ(all.size(), before + 1) << padt.what;
    const Reported& seen = all.back();
    // Only a PADT for the record's own session is reported through the caller's record.
    EXPECT_EQ(seen.record == &record, padt.inRecord) << padt.what;
    EXPECT_EQ(seen.code, static_cast<std::uint32_t>(PADX_CODE_PADT)) << padt.what;
    EXPECT_EQ(seen.sessionId, padt.session) << padt.what;
    EXPECT_EQ(seen.concentrator, padt.from) << padt.what;
    // The other concentrator never made an offer, so its report names no AC.
    EXPECT_EQ(seen.acName, padt.acName) << padt.what;
    EXPECT_EQ(seen.error, padt.what) << padt.what;
    EXPECT_EQ(record.sessionId, 0x42) << padt.what;
    // The record keeps session 0x42 throughout; its code turns to PADT only for its own session.
    EXPECT_EQ(record.code, static_cast<std::uint32_t>(padt.inRecord ? PADX_CODE_PADT : PADX_CODE_PADS)) << padt.what;
  }
}

TEST_F(Discovery, TagValuesNeverOverrunTheirSlots) {
  // AC-Name at 300 bytes and Relay-Session-Id at 400 are too long for their slots, while the
  // 256-byte cookie fits exactly.
  std::vector<Tag> tags = {{pp::kAcName, Frame(300, 'a')}, {pp::kAcCookie, Frame(256, 'c')},
                           {pp::kRelaySessionId, Frame(400, 'r')}};
  // 17 Service-Name tags, one more than the sixteen slots the checks below reach.
  for (int i = 0; i < 17; ++i) tags.push_back({pp::kServiceName, TagValue(("s" + std::to_string(i)).c_str())});
  Answer({DiscoveryFrame(pp::kPado, 0, tags)});
  RunCall([&] { return library->PadxTest(&record, PADX_CODE_PADI, nullptr, nullptr); });
  EXPECT_EQ(record.acName.type, pp::kAcName);
  // The over-long AC-Name keeps its type but is stored with length 0 rather than cut short.
  EXPECT_EQ(record.acName.length, 0);
  EXPECT_EQ(record.acCookie.length, 256);
  EXPECT_EQ(record.relaySessionId.length, 0);
  // Slot 15 holds the sixteenth name.
  EXPECT_EQ(Text(record.serviceNames[15]), "s15");
}

TEST(DiscoveryInit, OpensByNameOnceAndCopiesTheDescription) {
  ProbeOnFakeLink probe;
  // An unknown adapter name fails to open, so the CheckDeInit that follows has nothing to close
  // and returns 0.
  EXPECT_EQ(probe.library->CheckInit(nullptr, "nosuch", nullptr, 0), PADX_RESULT_CANNOT_OPEN);
  EXPECT_EQ(probe.library->CheckDeInit(), 0);
  // "Fake Ethernet" does not fit in 10 bytes, so only the terminator is written and the rest of
  // the buffer stays as it was.
  char small[10] = "xxxxxxxxx";
  EXPECT_EQ(probe.library->CheckInit(nullptr, "fake0", small, sizeof small), 0);
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[1], 'x');
  char full[80];
  // While an adapter is open, CheckInit returns 0 even for a name that does not exist.
  EXPECT_EQ(probe.library->CheckInit(nullptr, "nosuch", full, sizeof full), 0);  // already open
  EXPECT_EQ(probe.library->CheckDeInit(), 1);
}

}  // namespace
