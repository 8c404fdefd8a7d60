// The decompressor of compressed TCP/IP frames on literal bytes. Expected datagrams are built
// from their header fields, the compressed frames written by hand the way a compressor
// encodes the change from one segment to the next.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "probe/ppp/vj_decompressor.h"
#include "tests/probe/tcp_segments.h"

namespace ratimo::probe {
namespace {

using namespace ratimo::test::vj;
using Outcome = VjDecompressor::Outcome;

// Feeds a frame from an allocation of exactly its size, so that the sanitizer sees any read
// past its end.
VjDecompressor::Result Feed(VjDecompressor& vj, bool compressed, const Frame& frame) {
  // The frame is copied into a heap block of exactly its size, because a vector may have spare
  // capacity that hides an overrun. The span over that block then goes to Compressed or
  // Uncompressed, chosen by the flag.
  const auto exact = std::make_unique<std::uint8_t[]>(frame.size());
  std::copy(frame.begin(), frame.end(), exact.get());
  const std::span<const std::uint8_t> bytes(exact.get(), frame.size());
  return compressed ? vj.Compressed(bytes) : vj.Uncompressed(bytes);
}

// The head is taken by value, so the payload characters are appended to a copy and the caller's
// frame is left as it was.
Frame Bytes(Frame head, const std::string& payload) {
  head.insert(head.end(), payload.begin(), payload.end());
  return head;
}

// Each step is one frame. Before the frame is built, change is applied to the running expected
// segment of its slot, so a step's expectation builds on all the earlier steps for that slot.
struct Step {
  const char* name;
  int slot;
  Frame head;                            // the compressed frame before the payload; empty: uncompressed
  std::function<void(Segment&)> change;  // what the receiver must see of the slot's segment
  std::string payload;
};

TEST(VjDecompressor, EveryKindOfChangeRebuildsTheSegment) {
  // These 12 bytes of TCP options make a 32-byte TCP header (data offset 8), and the 4-byte IP
  // option makes IHL 6. Slot 0 therefore rebuilds headers longer than the plain 40 bytes.
  const Frame timestamps = {1, 1, 8, 10, 0, 0, 0, 1, 0, 0, 0, 2};
  // The bytes after the mask are: slot id (only with C), checksum, then urgent, window, ack, seq
  // and IP id for each bit that is set. For example, the window step's 0, 0xFF, 0x40 is 0xFF40 =
  // -192, which takes 8192 to 8000. A 0 leads a two-byte delta, so 0, 0x01, 0x2C is an ack delta
  // of 300. S|W|U and S|A|W|U carry no deltas and move by the last payload length (5, then 4). The
  // steps without C reuse the last named slot.
  const std::vector<Step> steps = {
      {"first segment fills slot 3", 3, {}, [](Segment&) {}, "0123456789"},
      {"sequence only", 3, {C | S, 3, 0x11, 0x11, 10}, [](Segment& s) { s.seq += 10; s.ipId += 1; s.tcpChecksum = 0x1111; },
       "abcdefghij"},
      {"ack and sequence with push, long ack delta", 3, {C | P | A | S, 3, 0x22, 0x22, 0, 0x01, 0x2C, 10},
       [](Segment& s) { s.ack += 300; s.seq += 10; s.ipId += 1; s.flags |= kPsh; s.tcpChecksum = 0x2222; }, "0123456"},
      {"window shrinks: a negative delta", 3, {C | W, 3, 0x33, 0x33, 0, 0xFF, 0x40},
       [](Segment& s) { s.window = 8000; s.ipId += 1; s.flags = kAck; s.tcpChecksum = 0x3333; }, "xyz"},
      {"urgent pointer", 3, {C | U | S, 3, 0x44, 0x44, 0, 0x01, 0x00, 3},
       [](Segment& s) { s.urgent = 256; s.flags |= kUrg; s.seq += 3; s.ipId += 1; s.tcpChecksum = 0x4444; }, "urgent"},
      {"explicit IP id, urgent flag cleared", 3, {C | I, 3, 0x55, 0x55, 7},
       [](Segment& s) { s.flags &= static_cast<std::uint8_t>(~kUrg); s.ipId += 7; s.tcpChecksum = 0x5555; }, "12345"},
      {"echoed data: sequence and ack move by the last length", 3, {C | S | W | U, 3, 0x66, 0x66},
       [](Segment& s) { s.seq += 5; s.ack += 5; s.ipId += 1; s.tcpChecksum = 0x6666; }, "abcd"},
      {"one-way data: the sequence moves by the last length", 3, {C | S | A | W | U, 3, 0x77, 0x77},
       [](Segment& s) { s.seq += 4; s.ipId += 1; s.tcpChecksum = 0x7777; }, std::string(1400, 'd')},
      {"slot id implied: the last slot", 3, {S, 0x78, 0x78, 0, 0x05, 0x78},
       [](Segment& s) { s.seq += 1400; s.ipId += 1; s.tcpChecksum = 0x7878; }, "tail"},
      {"second connection with options fills slot 0", 0, {},
       [&](Segment& s) { s = Segment{}; s.ipOptions = {0x94, 4, 0, 0}; s.tcpOptions = timestamps; s.seq = 77; }, "hello"},
      {"its next segment", 0, {C | S | I, 0, 0x88, 0x88, 5, 0, 0x01, 0x00},
       [](Segment& s) { s.seq += 5; s.ipId += 256; s.tcpChecksum = 0x8888; }, "world!"},
      {"back to slot 3", 3, {C | A, 3, 0x99, 0x99, 1}, [](Segment& s) { s.ack += 1; s.ipId += 1; s.tcpChecksum = 0x9999; },
       ""},
      {"the implied slot is now 3 again", 3, {A, 0xAA, 0xAA, 2},
       [](Segment& s) { s.ack += 2; s.ipId += 1; s.tcpChecksum = 0xAAAA; }, "z"},
  };
  VjDecompressor vj;
  // Sixteen slots, 0 to 15. The true argument lets compressed frames leave out the slot id.
  vj.Start(16, true);
  // This mirrors the decompressor's per-slot state; each slot starts from a default Segment.
  Segment slots[16];
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Segment& expected = slots[step.slot];
    // change runs before the payload is replaced. Steps whose deltas come from the last length are
    // therefore written against the previous step's payload.
    step.change(expected);
    expected.payload = step.payload;
    const bool compressed = !step.head.empty();
    // Uncompressed frames are built from the updated expectation, with the slot id in the protocol
    // byte and the IP checksum computed for protocol 6. Compressed frames change the IP id, so the
    // byte-for-byte check below also checks that the IP checksum was recomputed.
    const Frame frame = compressed ? Bytes(step.head, step.payload) : Uncompressed(expected, static_cast<std::uint8_t>(step.slot));
    const auto result = Feed(vj, compressed, frame);
    // ASSERT stops the loop, because every later step depends on the slot state this one left
    // behind.
    ASSERT_EQ(result.outcome, Outcome::kDatagram);
    EXPECT_EQ(Frame(result.datagram.begin(), result.datagram.end()), Datagram(expected));
  }
  EXPECT_EQ(vj.Stats().uncompressed, 2u);
  // Only the two steps with an empty head went through Uncompressed.
  EXPECT_EQ(vj.Stats().compressed, steps.size() - 2);
  EXPECT_EQ(vj.Stats().errors, 0u);
}

struct Malformed {
  const char* name;
  // This is passed to Start. When it is false, a compressed frame without C is an error rather
  // than a use of the last slot.
  bool slotIdCompressed;
  bool filled;  // slot 3 holds the base segment first
  bool compressed;
  Frame frame;
};

// The frame starts from a valid uncompressed frame of the default segment in slot 3, so only the
// mutated bytes are bad. Offsets: 0 is version/IHL, 2 is total length, 9 is the slot, and 32 is
// the TCP data offset (20 + 12).
Frame Mutated(std::function<void(Frame&)> change) {
  Frame f = Uncompressed(Segment{}, 3);
  change(f);
  return f;
}

// Worked sizes: the default frame is 20 + 20 + 10 = 50 bytes. 0x4F claims a 60-byte IP header,
// 0xF0 at 32 claims 60 TCP bytes, and 0x44 and 0x40 claim 16. 1453 payload bytes plus 40 header
// bytes give 1493, one more than 1492.
TEST(VjDecompressor, BadFramesAreErrorsAndLaterFramesWithoutSlotIdAreTossed) {
  const Malformed cases[] = {
      {"empty compressed frame", true, true, true, {}},
      {"slot id missing", true, true, true, {C | S}},
      {"checksum cut short", true, true, true, {C | S, 3, 0x11}},
      {"compressed slot out of range", true, true, true, {C | S, 16, 0, 0, 1}},
      {"compressed before any uncompressed frame", true, false, true, {C | S, 3, 0, 0, 1, 'x'}},
      {"slot id left out though it must be sent", false, true, true, {S, 0, 0, 1, 'x'}},
      {"sequence delta runs past the end", true, true, true, {C | S, 3, 0, 0, 0, 0x01}},
      {"ack delta missing", true, true, true, {C | A, 3, 0, 0}},
      {"urgent pointer missing", true, true, true, {C | U, 3, 0, 0, 0}},
      {"window delta cut short", true, true, true, {C | W, 3, 0, 0, 0, 0x01}},
      {"IP id delta missing", true, true, true, {C | I | S, 3, 0, 0, 5}},
      {"rebuilt datagram over 1492 bytes", true, true, true, Bytes({C, 3, 0, 0}, std::string(1453, 'x'))},
      {"uncompressed slot out of range", true, true, false, Mutated([](Frame& f) { f[9] = 16; })},
      {"uncompressed shorter than an IP header", true, true, false, Frame(19, 0x45)},
      {"IP header length past the frame", true, true, false, Mutated([](Frame& f) { f[0] = 0x4F; })},
      {"IP header length below 20", true, true, false, Mutated([](Frame& f) { f[0] = 0x44; })},
      {"not IPv4", true, true, false, Mutated([](Frame& f) { f[0] = 0x65; })},
      {"TCP header length past the frame", true, true, false, Mutated([](Frame& f) { f[32] = 0xF0; })},
      {"TCP header length below 20", true, true, false, Mutated([](Frame& f) { f[32] = 0x40; })},
      {"no room for the TCP header", true, true, false, Mutated([](Frame& f) { f.resize(30); Put16(f, 2, 30); })},
      {"total length past what arrived", true, true, false, Mutated([](Frame& f) { Put16(f, 2, 51); })},
      {"total length shorter than the headers", true, true, false, Mutated([](Frame& f) { Put16(f, 2, 39); })},
  };
  // Each case gets a fresh decompressor, so the error count and the toss state come from that case
  // alone.
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    VjDecompressor vj;
    vj.Start(16, c.slotIdCompressed);
    Segment base;
    if (c.filled) {
      ASSERT_EQ(Feed(vj, false, Uncompressed(base, 3)).outcome, Outcome::kDatagram);
    }
    EXPECT_EQ(Feed(vj, c.compressed, c.frame).outcome, Outcome::kError);
    // Exactly one error: filling the slot did not count, and the bad frame counted once.
    EXPECT_EQ(vj.Stats().errors, 1u);
    if (!c.filled) continue;
    // Frames that leave out their slot id are lost until one names it; the slot kept its segment.
    if (c.slotIdCompressed) {
      EXPECT_EQ(Feed(vj, true, {S, 0, 0, 1, 'x'}).outcome, Outcome::kTossed);
    }
    // Naming slot 3 with C ends the toss. The checksum 0xBEEF equals the default tcpChecksum, so
    // base only moves by seq 10 and IP id 1 and gets payload "x".
    const auto next = Feed(vj, true, {C | S, 3, 0xBE, 0xEF, 10, 'x'});
    ASSERT_EQ(next.outcome, Outcome::kDatagram);
    base.seq += 10;
    base.ipId += 1;
    base.payload = "x";
    EXPECT_EQ(Frame(next.datagram.begin(), next.datagram.end()), Datagram(base));
    if (c.slotIdCompressed) {
      // After the named frame, a frame without C applies to slot 3 again.
      EXPECT_EQ(Feed(vj, true, {S, 0xBE, 0xEF, 1, 'y'}).outcome, Outcome::kDatagram);
    }
  }
}

TEST(VjDecompressor, AnUncompressedFrameEndsTheTossAndStopForgetsTheSlots) {
  VjDecompressor vj;
  vj.Start(4, true);
  ASSERT_EQ(Feed(vj, false, Uncompressed(Segment{}, 2)).outcome, Outcome::kDatagram);
  // Slot 9 is out of range for 4 slots. The error also starts tossing the frames that leave out
  // their slot id.
  EXPECT_EQ(Feed(vj, true, {C | S, 9, 0, 0, 1}).outcome, Outcome::kError);
  EXPECT_EQ(Feed(vj, true, {S, 0, 0, 1}).outcome, Outcome::kTossed);
  // An uncompressed frame ends the toss and makes slot 1 the implied slot, so the next frame
  // without C decodes against it.
  ASSERT_EQ(Feed(vj, false, Uncompressed(Segment{}, 1)).outcome, Outcome::kDatagram);
  EXPECT_EQ(Feed(vj, true, {S, 0, 0, 1}).outcome, Outcome::kDatagram);
  EXPECT_EQ(vj.Stats().tossed, 1u);

  // The padding a link adds after the datagram is cut off; the slot id becomes protocol 6.
  Frame padded = Uncompressed(Segment{}, 0);
  // Six zero bytes follow the 50 bytes named by the total length field.
  padded.resize(padded.size() + 6, 0);
  const auto trimmed = Feed(vj, false, padded);
  ASSERT_EQ(trimmed.outcome, Outcome::kDatagram);
  EXPECT_EQ(Frame(trimmed.datagram.begin(), trimmed.datagram.end()), Datagram(Segment{}));

  vj.Stop();
  EXPECT_FALSE(vj.Active());
  // While stopped, both kinds of frame are errors.
  EXPECT_EQ(Feed(vj, true, {C | S, 0, 0, 0, 1}).outcome, Outcome::kError);
  EXPECT_EQ(Feed(vj, false, Uncompressed(Segment{}, 0)).outcome, Outcome::kError);
  vj.Start(4, true);
  // Slot 0 was filled before Stop, but after a new Start it holds nothing, so a compressed frame
  // for it fails.
  EXPECT_EQ(Feed(vj, true, {C | S, 0, 0, 0, 1}).outcome, Outcome::kError) << "a new session starts empty";
}

}  // namespace
}  // namespace ratimo::probe
