/*
 * Writes and reads the soak ledger's lines, each holding the drop kind, pppd's status and nine
 * numbers, with "-" for an absent down or deleted counter. Read gives up on the whole file at its
 * first bad line. JudgeSoak takes the connections in order and hands each the records from where
 * the previous one stopped up to its recordsAfter. It sums their bytes and checks that they are at
 * least the link's down counters and at most its final ones.
 */
#include "tests/dialup/soak_ledger.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ratimo::dialup {
namespace {

std::string Number(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

// `ok` only ever turns false, so one call site can chain many fields; trailing text such as "12x"
// clears it, while "-" gives nullopt and leaves it alone.
std::optional<std::uint64_t> ParseNumber(const std::string& text, bool& ok) {
  if (text == "-") return std::nullopt;
  try {
    std::size_t used = 0;
    const auto value = std::stoull(text, &used);
    ok = ok && used == text.size();
    return value;
  } catch (const std::exception&) {
    ok = false;
    return std::nullopt;
  }
}

// One "-" in either direction drops the pair as a whole.
std::optional<LinkCounters> Pair(const std::optional<std::uint64_t>& rx, const std::optional<std::uint64_t>& tx) {
  if (!rx || !tx) return std::nullopt;
  return LinkCounters{*rx, *tx};
}

// A record's direction against its link: below what the link carried up to going down is
// missing, above what it carried in all is phantom.
void Compare(const std::string& connection, const char* direction, std::uint64_t record,
             std::uint64_t down, std::uint64_t final, std::vector<std::string>& problems) {
  const std::string which = connection + " " + direction + ": ";
  // With down 1000 and final 1200, a record of 900 is 100 short, 1300 is 100 over, and 1100 passes
  // both checks.
  if (record < down)
    problems.push_back(which + std::to_string(down - record) +
                       " bytes the link carried while up are missing from its record");
  if (record > final)
    problems.push_back(which + "the record holds " + std::to_string(record - final) +
                       " bytes more than the link carried");
}

}  // namespace

const char* DropName(DropKind kind) {
  switch (kind) {
    case DropKind::Kill: return "kill";
    case DropKind::Session: return "session";
    case DropKind::Cut: return "cut";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

std::string SoakLedger::Line(const SoakConnection& c) {
  std::ostringstream line;
  // The field order here must match kHeader and the order in which Read takes the fields.
  line << DropName(c.kind) << ' ' << c.pppdStatus << ' ' << (c.shownBeforeDrop ? 1 : 0) << ' '
       << c.before.rxBytes << ' ' << c.before.txBytes
       << ' ' << Number(c.down ? std::optional(c.down->rxBytes) : std::nullopt) << ' '
       << Number(c.down ? std::optional(c.down->txBytes) : std::nullopt) << ' '
       << Number(c.deleted ? std::optional(c.deleted->rxBytes) : std::nullopt) << ' '
       << Number(c.deleted ? std::optional(c.deleted->txBytes) : std::nullopt) << ' ' << c.bodyBytes << ' ' << c.recordsAfter;
  return line.str();
}

std::optional<std::vector<SoakConnection>> SoakLedger::Read(const std::filesystem::path& file,
                                                            std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  std::vector<SoakConnection> connections;
  std::string line;
  // Blank and comment lines are counted too, so an error names the line as it stands in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, status, f[9];
    fields >> kind >> status;
    for (auto& field : f) fields >> field;
    SoakConnection c;
    // The stream fails if fewer than eleven tokens were present; extra tokens are ignored.
    bool ok = static_cast<bool>(fields);
    bool known = false;
    for (DropKind k : kDropKinds)
      if (kind == DropName(k)) c.kind = k, known = true;
    try {
      c.pppdStatus = std::stoi(status);
    } catch (const std::exception&) {
      ok = false;
    }
    const auto shown = ParseNumber(f[0], ok);
    const auto beforeRx = ParseNumber(f[1], ok), beforeTx = ParseNumber(f[2], ok);
    c.down = Pair(ParseNumber(f[3], ok), ParseNumber(f[4], ok));
    c.deleted = Pair(ParseNumber(f[5], ok), ParseNumber(f[6], ok));
    const auto body = ParseNumber(f[7], ok);
    const auto after = ParseNumber(f[8], ok);
    // Only the down and deleted pairs may be absent; every other field must hold a number.
    if (!ok || !known || !shown || !beforeRx || !beforeTx || !body || !after) {
      error = file.string() + ":" + std::to_string(number) + ": not a ledger line: " + line;
      return std::nullopt;
    }
    c.before = {*beforeRx, *beforeTx};
    c.bodyBytes = *body;
    c.shownBeforeDrop = *shown != 0;
    c.recordsAfter = static_cast<std::size_t>(*after);
    connections.push_back(c);
  }
  return connections;
}

SoakVerdict JudgeSoak(const std::vector<SoakConnection>& connections, const RecordList& records,
                      const std::string& name) {
  SoakVerdict verdict;
  verdict.connections = connections.size();
  verdict.records = records.size();
  std::ostringstream table;
  table << "# n kind shown records record_rx link_rx down_rx record_tx link_tx down_tx\n";
  std::size_t first = 0;  // the first record of the connection at hand
  for (std::size_t i = 0; i < connections.size(); ++i) {
    const SoakConnection& c = connections[i];
    const std::string which = "connection " + std::to_string(i) + " (" + DropName(c.kind) + ")";
    // Clamped on both sides: with first 3 and 4 records, recordsAfter 5 gives end 4 (one record),
    // and recordsAfter 2 gives end 3 (zero records, reported below).
    const std::size_t end = std::min(std::max(c.recordsAfter, first), records.size());
    const std::size_t count = end - first;
    if (count != 1) verdict.problems.push_back(which + " left " + std::to_string(count) + " records");
    LinkCounters stored;
    for (std::size_t r = first; r < end; ++r) {
      const CConnectionInfo& record = records[r];
      stored.rxBytes += record.rxBytes;
      stored.txBytes += record.txBytes;
      if (record.name != name)
        verdict.problems.push_back(which + ": its record is named \"" + record.name + "\"");
      if (record.duration < 0) verdict.problems.push_back(which + ": its record lasts a negative time");
      // Start order is checked against the previous record even when that record belongs to an
      // earlier connection.
      if (r > 0 && record.start < records[r - 1].start)
        verdict.problems.push_back(which + ": its record starts before the one before it");
    }
    first = end;
    // Such a connection's records were still consumed above, so they count neither here nor as
    // extras.
    if (!c.deleted) {
      verdict.problems.push_back(which + ": the link's end was never seen");
      continue;
    }
    const LinkCounters final = *c.deleted;
    // Without a down event the final counters stand in, so the missing-bytes check uses them.
    const LinkCounters down = c.down.value_or(final);
    verdict.recordSum.rxBytes += stored.rxBytes;
    verdict.recordSum.txBytes += stored.txBytes;
    verdict.linkSum.rxBytes += final.rxBytes;
    verdict.linkSum.txBytes += final.txBytes;
    verdict.downSum.rxBytes += down.rxBytes;
    verdict.downSum.txBytes += down.txBytes;
    table << i << ' ' << DropName(c.kind) << ' ' << (c.shownBeforeDrop ? 1 : 0) << ' ' << count
          << ' ' << stored.rxBytes << ' ' << final.rxBytes << ' ' << down.rxBytes << ' '
          << stored.txBytes << ' ' << final.txBytes << ' ' << down.txBytes << '\n';
    Compare(which, "received", stored.rxBytes, down.rxBytes, final.rxBytes, verdict.problems);
    Compare(which, "sent", stored.txBytes, down.txBytes, final.txBytes, verdict.problems);
  }
  // Records past the last connection's recordsAfter belong to no connection.
  if (first < records.size())
    verdict.problems.push_back(std::to_string(records.size() - first) +
                               " records were added after the last connection");
  verdict.table = table.str();
  return verdict;
}

}  // namespace ratimo::dialup
