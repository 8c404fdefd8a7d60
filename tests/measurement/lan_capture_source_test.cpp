// The LAN capture source over a scripted capture driver: the statistics step, the record, the
// thread's life and the error texts.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/linux/lan_capture_source.h"
#include "platform/capture/capture_fake.h"
#include "platform/fake/virtual_time.h"

namespace ratimo {
namespace {

using capture::StatsCounts;

// Statistics with only the byte slots set: received, transmitted, and their sum in the all slot.
StatsCounts Bytes(std::uint64_t rx, std::uint64_t tx) {
  StatsCounts counts;
  counts.bytes[capture::kAll] = rx + tx;
  counts.bytes[capture::kReceived] = rx;
  counts.bytes[capture::kTransmitted] = tx;
  return counts;
}

// One statistics record with the given timestamp, in the byte form the driver delivers.
std::vector<std::uint8_t> Record(std::uint32_t sec, std::uint32_t usec, std::uint64_t rx,
                                 std::uint64_t tx) {
  std::vector<std::uint8_t> bytes;
  capture::AppendStatsRecord(bytes, sec, usec, Bytes(rx, tx));
  return bytes;
}

// The adapter used throughout: eth1 as both capture device and service name, a description that
// the record is named after and that the error texts quote, and the address and mask that Open
// hands to the driver's filter.
AdapterInfo Adapter() {
  AdapterInfo adapter;
  adapter.serviceName = adapter.captureDevice = "eth1";
  adapter.description = "Intel PRO/1000";
  adapter.SetAddress(0xC0A80002, 0xFFFFFF00);
  return adapter;
}

class LanCaptureSourceTest : public ::testing::Test {
 protected:
  // Open must return 0 and leave the capture thread running; on failure the error text is printed.
  void Open() {
    ASSERT_EQ(source_.Open(Adapter()), 0) << source_.ErrorText();
    ASSERT_TRUE(source_.Running());
  }
  // Waits until the thread has taken all queued bytes, so the rates and the record checked next
  // already include them.
  void Feed(std::vector<std::uint8_t> bytes) {
    driver_.QueueRecords(std::move(bytes));
    driver_.WaitUntilDrained();
  }
  // -1 marks a value that Rates did not write.
  std::pair<std::int32_t, std::int32_t> Rates() {
    std::int32_t rx = -1, tx = -1;
    source_.Rates(rx, tx);
    return {rx, tx};
  }

  fake::FakeCaptureDriver driver_;
  fake::VirtualClock clock_;
  CLanCaptureSource source_{driver_, clock_};
};

// RecordStart is the virtual wall clock at Open, and the record is named after the adapter's
// description.
TEST_F(LanCaptureSourceTest, OpenHandsTheDriverTheAdapterAndStartsARecord) {
  Open();
  EXPECT_EQ(driver_.openedDevice, "eth1");
  EXPECT_EQ(driver_.filterAddress, 0xC0A80002u);
  EXPECT_EQ(driver_.filterNetmask, 0xFFFFFF00u);
  EXPECT_EQ(source_.RecordStart(), clock_.WallSeconds());
  EXPECT_EQ(source_.RecordCopy()->name, "Intel PRO/1000");
  EXPECT_EQ(source_.Adapter().serviceName, "eth1");
}

// Each rate divides a record's bytes by the time since the previous timestamp: 50'000 / 1000 s =
// 50, then 300'000 / 1.5 s = 200'000. Going from 900 to 902 takes 2 s, so 1'000'000 bytes give
// 500'000. 2^40 bytes in 1 microsecond clamp to the int32 maximum. Every record's bytes reach the
// record. The clock moved 1.5 s since Open, and the duration reads 1.
TEST_F(LanCaptureSourceTest, StatisticsRecordsGiveRatesAndVolumes) {
  Open();
  // The first interval runs from timestamp 0: its rate is near 0.
  Feed(Record(1000, 0, 50'000, 2'000));
  EXPECT_EQ(Rates(), std::make_pair(50, 2));
  clock_.Advance(std::chrono::milliseconds(1500));
  Feed(Record(1001, 500'000, 300'000, 30'000));  // 1.5 s later
  EXPECT_EQ(Rates(), std::make_pair(200'000, 20'000));
  // Two records in one read, the second with the same timestamp: rates 0, bytes still count.
  auto both = Record(1002, 500'000, 100'000, 10'000);
  const auto same = Record(1002, 500'000, 7, 3);
  both.insert(both.end(), same.begin(), same.end());
  Feed(both);
  EXPECT_EQ(Rates(), std::make_pair(0, 0));
  // A timestamp that goes back gives no negative rate; the next one measures from it.
  Feed(Record(900, 0, 1'000, 1'000));
  EXPECT_EQ(Rates(), std::make_pair(0, 0));
  Feed(Record(902, 0, 1'000'000, 4'000));
  EXPECT_EQ(Rates(), std::make_pair(500'000, 2'000));
  // Rates beyond 32 bits are held at the limit.
  Feed(Record(902, 1, 1ull << 40, 0));
  EXPECT_EQ(Rates().first, 2147483647);

  const auto record = source_.RecordCopy();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->rxBytes, 50'000u + 300'000 + 100'000 + 7 + 1'000 + 1'000'000 + (1ull << 40));
  EXPECT_EQ(record->txBytes, 2'000u + 30'000 + 10'000 + 3 + 1'000 + 4'000);
  EXPECT_EQ(record->duration, 1);
}

// Neither malformed feed stops the thread or adds bytes, so the record holds only the last feed's
// 10.
TEST_F(LanCaptureSourceTest, MalformedBytesAreIgnoredAndTheThreadGoesOn) {
  Open();
  Feed(std::vector<std::uint8_t>(18, 0));  // a zero-length record
  auto shortData = Record(5, 0, 10, 10);
  shortData[8] = 40;  // captured length 40: too short for statistics, skipped
  Feed(shortData);
  Feed(Record(6, 0, 10, 10));
  EXPECT_TRUE(source_.Running());
  EXPECT_EQ(source_.RecordCopy()->rxBytes, 10u);
}

// After the link goes down the rates are 0, but the next record still measures from the last one
// before it: 3'000 bytes from second 11 to second 14 gives 1'000. The record totals 1'000 + 1'000
// + 3'000.
TEST_F(LanCaptureSourceTest, ALinkThatGoesDownZeroesTheRatesAndCountingGoesOn) {
  Open();
  Feed(Record(10, 0, 1000, 1000));
  Feed(Record(11, 0, 1000, 1000));
  EXPECT_EQ(Rates(), std::make_pair(1000, 1000));
  driver_.QueueLinkDown();
  driver_.WaitUntilDrained();
  EXPECT_EQ(Rates(), std::make_pair(0, 0));
  EXPECT_TRUE(source_.Running());
  Feed(Record(14, 0, 3000, 0));
  EXPECT_EQ(Rates(), std::make_pair(1000, 0));
  EXPECT_EQ(source_.RecordCopy()->rxBytes, 5000u);
}

// A failed read ends the thread, sets Failed and zeroes the rates. The error text is built from
// the description, the service name and the driver's message. FinalRecord still returns all that
// was counted, 1'234 + 5'000, and RecordStart is 0 afterwards.
TEST_F(LanCaptureSourceTest, AFailedReadEndsTheThreadButKeepsTheRecord) {
  Open();
  Feed(Record(10, 0, 1234, 0));
  Feed(Record(11, 0, 5000, 70));
  ASSERT_EQ(Rates(), std::make_pair(5000, 70));
  EXPECT_FALSE(source_.Failed());
  driver_.QueueFailure();
  // The thread ends by itself.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       source_.Running() && std::chrono::steady_clock::now() < end;)
    std::this_thread::yield();
  ASSERT_FALSE(source_.Running());
  EXPECT_TRUE(source_.Failed());
  EXPECT_EQ(Rates(), std::make_pair(0, 0)) << "no rate stays behind";
  EXPECT_EQ(source_.ErrorText(),
            "Der Netzwerkadapter 'Intel PRO/1000' konnte nicht geöffnet werden!\n\n  eth1\n  "
            "read error: scripted");
  auto record = source_.FinalRecord();  // joins the thread that ended by itself
  EXPECT_FALSE(source_.Running());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->rxBytes, 1234u + 5000);
  EXPECT_EQ(source_.RecordStart(), 0);
}

// Snapshot hands over the current record and restarts it at the present wall clock, so the next
// feed's 70 bytes stand alone. After FinalRecord, both FinalRecord and Snapshot return null.
TEST_F(LanCaptureSourceTest, SnapshotHandsOverTheRecordAndStartsAFreshOne) {
  Open();
  Feed(Record(10, 0, 500, 50));
  clock_.Advance(std::chrono::seconds(90));
  auto taken = source_.Snapshot();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->rxBytes, 500u);
  EXPECT_EQ(source_.RecordStart(), clock_.WallSeconds());
  Feed(Record(11, 0, 70, 7));
  EXPECT_EQ(source_.RecordCopy()->rxBytes, 70u);
  auto last = source_.FinalRecord();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->txBytes, 7u);
  EXPECT_EQ(source_.FinalRecord(), nullptr);
  EXPECT_EQ(source_.Snapshot(), nullptr);
}

// A record cut now takes what the driver counted since its last statistics record.
TEST_F(LanCaptureSourceTest, CutAndFinalRecordsTakeTheDriversPendingCounts) {
  // Each cut adds the driver's pending 200/20 to the fed 500/50. Snapshot restarts the record, so
  // the final record also sees only its own 700/70. The seconds move on so that each timestamp
  // follows the one before.
  Open();
  struct Cut { const char* what; std::function<std::unique_ptr<CConnectionInfo>()> take; };
  const Cut cuts[] = {{"snapshot", [&] { return source_.Snapshot(); }},
                      {"final record", [&] { return source_.FinalRecord(); }}};
  std::uint32_t second = 10;
  for (const Cut& cut : cuts) {
    Feed(Record(second, 0, 500, 50));
    driver_.SetPending(Record(second, 400'000, 200, 20));
    ++second;
    const auto taken = cut.take();
    ASSERT_NE(taken, nullptr) << cut.what;
    EXPECT_EQ(taken->rxBytes, 700u) << cut.what;
    EXPECT_EQ(taken->txBytes, 70u) << cut.what;
  }
}

// FinalRecord must stop a thread that blocks in Read with nothing queued, and still return a
// record, which is empty here.
TEST_F(LanCaptureSourceTest, StoppingWakesABlockedRead) {
  Open();
  driver_.WaitUntilDrained();  // the thread waits in Read with nothing to come
  EXPECT_NE(source_.FinalRecord(), nullptr);
  EXPECT_FALSE(source_.Running());
}

// If the driver cannot open the device, Open returns -1, with a text that names the service name
// eth1 rather than the capture device. A failed filter gives -4 and a fixed text. Neither leaves a
// thread or a record start, and a later successful Open clears the error text.
TEST_F(LanCaptureSourceTest, OpenFailuresGiveTheirTexts) {
  driver_.FailOpen("No such device");
  AdapterInfo adapter = Adapter();
  adapter.captureDevice = "KSPacket_eth1";
  EXPECT_EQ(source_.Open(adapter), -1);
  EXPECT_EQ(source_.ErrorText(),
            "Der Netzwerkadapter 'Intel PRO/1000' konnte nicht geöffnet werden!\n\n  eth1\n  "
            "No such device");
  EXPECT_FALSE(source_.Running());
  EXPECT_EQ(source_.RecordStart(), 0);

  driver_.FailOpen("");
  driver_.FailFilter(true);
  EXPECT_EQ(source_.Open(Adapter()), -4);
  EXPECT_EQ(source_.ErrorText(), "Der IP-Adressenfilter konnte nicht gesetzt werden.");
  EXPECT_FALSE(source_.Running());

  driver_.FailFilter(false);
  Open();
  EXPECT_EQ(source_.ErrorText(), "");
}

}  // namespace
}  // namespace ratimo
