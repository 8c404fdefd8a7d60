/*
 * Checks how MonthTotals groups connection records: the name hash that picks a bucket, the order
 * in which one month's names come out, how records of one name and month are summed, and that the
 * month is taken from local time.
 */
#include "engine/volumelog/month_totals.h"

#include <gtest/gtest.h>

#include "platform/local_time.h"

// The ctest environment sets TZ=Europe/Berlin.
namespace ratimo {
namespace {

// Noon local time keeps the record well inside its day, so its month never depends on the zone
// offset. Each record adds 60 seconds, rx received bytes and 2 sent bytes.
CConnectionInfo At(int year, int month, int day, std::string name, std::uint64_t rx = 1) {
  CConnectionInfo r;
  r.start = *FromLocalTime(year, month, day, 12);
  r.duration = 60;
  r.rxBytes = rx;
  r.txBytes = 2;
  r.name = std::move(name);
  return r;
}

std::vector<std::string> Names(const MonthTotals& totals, int month) {
  std::vector<std::string> names;
  for (const CConnectionInfo* total : totals.Month(month)) names.push_back(total->name);
  return names;
}

TEST(MonthTotals, HashOverSignedWindows1252Bytes) {
  EXPECT_EQ(NameHash("RAS"), 91526u);
  EXPECT_EQ(NameHash("M\xFCller"), 3012683832u);  // 0xFC counts as -4
  EXPECT_EQ(NameHash(""), 0u);
}

TEST(MonthTotals, NamesInBucketOrderNewestFirstWithinABucket) {
  MonthTotals totals;
  // Buckets: RAS 15, Müller 0, a 12, Flussnetz 0, r 12, LAN 4.
  for (const char* name : {"RAS", "Müller", "a", "Flussnetz", "r", "LAN"})
    totals.Add(At(2003, 3, 1, name));
  EXPECT_EQ(Names(totals, 3),
            (std::vector<std::string>{"Flussnetz", "Müller", "LAN", "r", "a", "RAS"}));
  EXPECT_TRUE(totals.Month(4).empty());
}

TEST(MonthTotals, RecordsOfOneNameAndMonthAddUp) {
  MonthTotals totals;
  totals.Add(At(2003, 3, 1, "RAS", 10));
  totals.Add(At(2003, 4, 1, "RAS", 100));
  totals.Add(At(2003, 3, 20, "RAS", 1000));
  // The two March records sum to rx 10 + 1000 = 1010, tx 2 + 2 = 4 and duration 60 + 60 = 120. The
  // April record stays in a total of its own.
  const auto march = totals.Month(3);
  ASSERT_EQ(march.size(), 1u);
  EXPECT_EQ(march[0]->rxBytes, 1010u);
  EXPECT_EQ(march[0]->txBytes, 4u);
  EXPECT_EQ(march[0]->duration, 120);
  EXPECT_EQ(march[0]->start, *FromLocalTime(2003, 3, 20, 12));  // the last one's start
  EXPECT_EQ(totals.Month(4).size(), 1u);
}

// At 00:30 local on 1 March the UTC date is still February, and the record must count for March.
TEST(MonthTotals, MonthIsTheLocalMonth) {
  MonthTotals totals;
  CConnectionInfo r = At(2003, 3, 1, "RAS");
  r.start = *FromLocalTime(2003, 3, 1, 0, 30);  // 28 February 23:30 UTC
  totals.Add(r);
  EXPECT_EQ(totals.Month(3).size(), 1u);
  EXPECT_TRUE(totals.Month(2).empty());
}

}  // namespace
}  // namespace ratimo
