// The reconnect soak's ledger: one line per connection with the link's own byte counters, and
// the judgement of the volume log's records against them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/volumelog/record_file.h"
#include "platform/link_stats.h"

namespace ratimo::dialup {

// How a connection of the soak was dropped.
enum class DropKind { Kill, Session, Cut };
inline constexpr DropKind kDropKinds[] = {DropKind::Kill, DropKind::Session, DropKind::Cut};
const char* DropName(DropKind kind);

struct SoakConnection {
  DropKind kind = DropKind::Kill;
  int pppdStatus = -1;
  LinkCounters before;                  // read just before the drop, while data flowed
  std::optional<LinkCounters> down;     // when the link went down
  std::optional<LinkCounters> deleted;  // when the link was deleted: all it ever carried
  std::uint64_t bodyBytes = 0;          // of the download the drop broke off
  bool shownBeforeDrop = false;         // the engine's pages showed the running record
  std::size_t recordsAfter = 0;         // records in the data file once this one ended
};

namespace SoakLedger {
inline constexpr const char* kHeader =
    "# kind pppd_status shown before_rx before_tx down_rx down_tx final_rx final_tx body_bytes "
    "records_after";
std::string Line(const SoakConnection& connection);
// The connections of a ledger file; nullopt with `error` naming the first bad line.
std::optional<std::vector<SoakConnection>> Read(const std::filesystem::path& file, std::string& error);
}  // namespace SoakLedger

struct SoakVerdict {
  // Everything that is wrong: a record missing, doubled or extra, bytes the link carried
  // while up that no record holds, bytes a record holds that the link never carried.
  std::vector<std::string> problems;
  std::size_t connections = 0;
  std::size_t records = 0;
  LinkCounters recordSum;
  LinkCounters linkSum;  // the links' final counters
  LinkCounters downSum;  // the links' counters when they went down (final where none was seen)
  // One row per connection: kind, record and link figures.
  std::string table;
};

// Gives each connection the records that were added while it ran and ended.
SoakVerdict JudgeSoak(const std::vector<SoakConnection>& connections, const RecordList& records,
                      const std::string& name);

}  // namespace ratimo::dialup
