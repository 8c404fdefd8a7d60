// lineprobe get and post: log in, build the probe's TCP/IP on the session with the addresses
// IPCP reported, run one transfer and wait for its final status.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "probe/http/status.h"
#include "probe/session/ip_transfer.h"
#include "probe/tool/commands.h"
#include "common/json_writer.h"

namespace ratimo::probe::tool {

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxReport = 16u << 20;  // the request is built in memory

// The folder's files (by their path below it) and when each was last written, to tell which
// ones the transfer stored.
using Listing = std::map<std::string, fs::file_time_type>;

Listing List(const fs::path& folder) {
  Listing files;
  std::error_code error;
  // Linked pictures are stored in subfolders, as their links name them.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored))
      files[it->path().lexically_relative(folder).string()] = it->last_write_time(ignored);
  }
  return files;
}

struct Stored {
  std::vector<std::string> files;
  std::uintmax_t bytes = 0;
};

Stored Written(const fs::path& folder, const Listing& before) {
  Stored stored;
  for (const auto& [name, written] : List(folder)) {
    const auto old = before.find(name);
    if (old != before.end() && old->second == written) continue;
    std::error_code error;
    const auto size = fs::file_size(folder / name, error);
    stored.files.push_back(name);
    if (!error) stored.bytes += size;
  }
  return stored;
}

const char* StartFailure(int result, const std::string& url) {
  switch (result) {
    case HTTP_RESULT_BAD_URL:
      Complain("lineprobe: Die Adresse \"%s\" ist nicht zu gebrauchen.\n", url);
      return "bad-url";
    case HTTP_RESULT_NOT_RESOLVED:
      Complain("lineprobe: Der Rechnername in \"%s\" ließ sich nicht auflösen.\n", url);
      return "not-resolved";
    default:
      Complain("lineprobe: Die Übertragung von \"%s\" ließ sich nicht starten.\n", url);
      return "not-started";
  }
}

const char* FinalFailure(int final, const std::string& url) {
  switch (final) {
    case HTTP_STATUS_FINISHED:
      return nullptr;
    case HTTP_STATUS_TIMED_OUT:
      Complain("lineprobe: Zehn Sekunden lang kamen keine Daten von \"%s\".\n", url);
      return "timed-out";
    case HTTP_STATUS_ABORTED:
      Complain("lineprobe: Die Übertragung von \"%s\" wurde abgebrochen.\n", url);
      return "aborted";
    default:
      Complain("lineprobe: \"%s\" wurde nicht vollständig mit 200 beantwortet, "
               "oder die Verbindung brach ab.\n", url);
      return "http-failed";
  }
}

// Runs the login, then `start` over the probe's TCP/IP, waits for the final status and prints
// the result. `start` returns download_url's or post_testreport's result.
int Transfer(const TransferOptions& options, const session::TransferStart& start) {
  const fs::path folder = ".";  // the library stores into the current folder
  const Listing before = List(folder);
  std::optional<int> final;
  const SessionOutcome outcome = RunSession(options.login, [&](const PppReport& report) -> const char* {
    // The transfer's own idle limit ends it; no bound of ours on top.
    const auto transfer = session::RunTransfer(report.summary, start, nullptr);
    if (!transfer.ipStarted) {
      Complain("lineprobe: Der TCP/IP-Stapel ließ sich nicht starten.%s\n", "");
      return "ip-unavailable";
    }
    final = transfer.final;
    return transfer.started != HTTP_RESULT_STARTED ? StartFailure(transfer.started, options.url)
                                                     : FinalFailure(*final, options.url);
  });
  const Stored stored = final ? Written(folder, before) : Stored{};
  if (options.login.json) {
    JsonArray files;
    for (const auto& name : stored.files) files.AddString(name);
    JsonObject out;
    out.String("result", outcome.failure ? outcome.failure : "ok");
    if (final) out.Number("status", *final);
    else out.Null("status");
    out.Raw("files", files.Text()).Number("bytes", static_cast<long long>(stored.bytes));
    std::printf("%s\n", out.Text().c_str());
  } else {
    for (const auto& name : stored.files) std::printf("%s\n", name.c_str());
    std::printf("Ergebnis %s, Status %s, %zu Dateien, %ju Bytes\n", outcome.failure ? outcome.failure : "ok",
                final ? std::to_string(*final).c_str() : "-", stored.files.size(), stored.bytes);
  }
  return outcome.failure ? kExitFailed : kExitOk;
}

// The report body as the library takes it: a text without NUL bytes.
std::optional<std::string> ReadReport(const std::string& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error || size > kMaxReport) {
    Complain(error ? "lineprobe: Die Datei \"%s\" ist nicht lesbar.\n"
                   : "lineprobe: Die Datei \"%s\" ist größer als 16 MB.\n",
             file);
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    Complain("lineprobe: Die Datei \"%s\" ist nicht lesbar.\n", file);
    return std::nullopt;
  }
  std::string body = text.str();
  if (body.find('\0') != std::string::npos) {
    Complain("lineprobe: Die Datei \"%s\" enthält Nullbytes; der Bericht muss Text sein.\n", file);
    return std::nullopt;
  }
  return body;
}

// A command that stopped before the line was used: the same output shape.
int Refused(const TransferOptions& options, const char* failure) {
  if (options.login.json)
    std::printf("%s\n",
                JsonObject().String("result", failure).Null("status").Raw("files", "[]").Number("bytes", 0).Text().c_str());
  return kExitFailed;
}

}  // namespace

int Get(const TransferOptions& options) {
  if (chdir(options.folder.c_str()) != 0) {
    Complain("lineprobe: Der Ordner \"%s\" ist nicht zu benutzen.\n", options.folder);
    return Refused(options, "bad-folder");
  }
  return Transfer(options, [&](HttpStatusCallback callback, std::intptr_t context) {
    return download_url(options.url.c_str(), callback, context);
  });
}

int Post(const TransferOptions& options) {
  const auto body = ReadReport(options.file);
  if (!body) return Refused(options, "bad-file");
  return Transfer(options, [&](HttpStatusCallback callback, std::intptr_t context) {
    return post_testreport(options.url.c_str(), options.havePrefix ? options.prefix.c_str() : nullptr, body->c_str(),
                           callback, context);
  });
}

}  // namespace ratimo::probe::tool
