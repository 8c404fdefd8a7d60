// The dial-up service through pppd: the temporary entry is a private options file (0600 in a
// folder of its own), the dial runs pppd in the foreground with the PPPoE plugin on the
// device's interface and a single attempt, its log lines give the states, its exit status the
// error; the hang-up signals pppd.
// pppd takes the plugin, the interface, "noauth" and "linkname" only from root or from a peer
// file. So when a peer of ours (the binding repair's) dials the device's interface, the dial is
// "pppd call PEER file ENTRY" and the entry holds only what any user of group dip may set: the
// test account and the single foreground attempt. Otherwise it is "pppd file ENTRY" with
// everything in the entry, which root may dial.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <mutex>

#include "check/core/dialer.h"

namespace ratimo::check {

// pppd's exit status as the dial-up error the advice is chosen by.
int DialErrorForPppdExit(int status);

// The state a pppd log line shows, or -1.
int DialStateForPppdLine(const std::string& line);

class PppdDialer final : public IDialer {
 public:
  // `tempRoot`: where the entry's private folder is made ($TMPDIR when empty, else /tmp).
  // `peers`: where pppd's peers are, to dial through one of ours (none looked for when empty).
  PppdDialer(std::filesystem::path pppd, std::string plugin, std::filesystem::path tempRoot = {},
             std::filesystem::path peers = {});
  ~PppdDialer() override;

  int CreateEntry(const DialEntry& entry) override;
  int Dial(const std::function<void(int state)>& state) override;
  void HangUp() override;
  void DeleteEntry() override;

  // Sees every line pppd logs (for a console that shows them).
  void SetLogEcho(std::function<void(const std::string&)> echo) { echo_ = std::move(echo); }
  // The entry's file while it exists.
  const std::filesystem::path& EntryFile() const { return entry_; }

 private:
  std::filesystem::path pppd_;
  std::string plugin_;
  std::filesystem::path tempRoot_;
  std::filesystem::path peers_;
  std::filesystem::path folder_, entry_;
  std::string peer_;  // ours on the entry's interface, dialled through; empty: the entry holds all
  std::function<void(const std::string&)> echo_;
  std::mutex mutex_;
  pid_t pid_ = 0;        // the running pppd
  bool hangUp_ = false;  // asked before pppd ran, or while it runs
};

}  // namespace ratimo::check
