/*
 * Inspects this machine's PPP setup without running anything. It checks whether pppd lies on the
 * search path, which PPPoE plugin name the plugin folders hold, whether the kernel offers PPPoE,
 * and which peer files set up PPPoE on which interface. PppPaths::ThisMachine gathers the folders,
 * and FindPppoeSupport combines the three checks. ReadPeerBindings splits each peer file by the
 * pppd options rules.
 */
#include "check/core/ppp_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

bool Executable(const fs::path& file) {
  std::error_code error;
  return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

fs::path FindProgram(const std::string& name, const std::string& searchPath) {
  std::istringstream folders(searchPath);
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && Executable(fs::path(folder) / name)) return fs::path(folder) / name;
  return {};
}

std::string FindPlugin(const fs::path& plugins) {
  std::error_code error;
  // Each name is tried across every subfolder of plugins before the next, so pppoe.so anywhere
  // beats rp-pppoe.so. Only the name is returned, and an unreadable folder yields an empty result.
  for (const char* name : {"pppoe.so", "rp-pppoe.so"})
    for (fs::directory_iterator it(plugins, error), end; !error && it != end; it.increment(error))
      if (fs::is_regular_file(it->path() / name, error)) return name;
  return {};
}

bool KernelPppoe(const PppPaths& paths) {
  std::error_code error;
  // An existing /proc entry means PPPoE is available already. Otherwise a known kernel release is
  // needed to look for it built in or as a module file, plain or compressed.
  if (fs::exists(paths.proc / "net/pppoe", error)) return true;
  if (paths.modules.empty()) return false;
  std::ifstream builtin(paths.modules / "modules.builtin");
  for (std::string line; std::getline(builtin, line);)
    if (line.ends_with("/pppoe.ko")) return true;
  for (const char* name : {"pppoe.ko", "pppoe.ko.xz", "pppoe.ko.zst", "pppoe.ko.gz"})
    if (fs::exists(paths.modules / "kernel/drivers/net/ppp" / name, error)) return true;
  return false;
}

// The words of a pppd options file: '#' starts a comment, double quotes keep blanks and '\'
// escapes the next character.
std::vector<std::string> Words(std::istream& in) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c; in.get(c);) {
    // A '#' outside quotes drops the rest of the line, even in the middle of a word, and then acts
    // as the newline that ends the word.
    if (!quoted && c == '#') {
      std::string rest;
      std::getline(in, rest);
      c = '\n';
    }
    if (c == '\\') {
      if (in.get(c)) word += c;
      inWord = true;
    } else if (c == '"') {
      quoted = !quoted;
      // Quotes set inWord, so an empty pair of quotes still yields an empty word.
      inWord = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// The pppoe helper's interface in a pty command ("pppoe -I eth0 -T 80").
std::string HelperInterface(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> args;
  for (std::string arg; in >> arg;) args.push_back(arg);
  // The first word may carry a folder, as in /usr/sbin/pppoe. Both "-I eth0" and "-Ieth0" give
  // eth0, and the first such flag counts.
  if (args.empty() || fs::path(args[0]).filename() != "pppoe") return {};
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-I" && i + 1 < args.size()) return args[i + 1];
    if (args[i].rfind("-I", 0) == 0 && args[i].size() > 2) return args[i].substr(2);
  }
  return {};
}

}  // namespace

PppPaths PppPaths::ThisMachine() {
  PppPaths paths;
  paths.peers = SystemRoot() / "etc/ppp/peers";
  utsname system{};
  // If uname fails, modules stays empty and KernelPppoe checks only the /proc entry.
  if (uname(&system) == 0) paths.modules = fs::path("/lib/modules") / system.release;
  const char* path = std::getenv("PATH");
  // Appending the sbin folders lets pppd be found there even when PATH lacks them.
  paths.searchPath = std::string(path ? path : "") + ":/usr/sbin:/sbin";
  return paths;
}

PppoeSupport FindPppoeSupport(const PppPaths& paths) {
  return {FindProgram("pppd", paths.searchPath), FindPlugin(paths.plugins), KernelPppoe(paths)};
}

std::vector<PeerBinding> ReadPeerBindings(const fs::path& peers, const std::vector<std::string>& interfaces) {
  std::vector<PeerBinding> found;
  std::error_code error;
  for (fs::directory_iterator it(peers, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Hidden files, backups ending in '~' and anything that is not a regular file are skipped.
    if (name.starts_with('.') || name.ends_with('~') || !it->is_regular_file(error)) continue;
    std::ifstream in(it->path());
    if (!in) continue;
    const std::vector<std::string> words = Words(in);
    bool pppoe = false;
    std::string interface;
    // Each word is judged together with the word after it, and the last word naming an interface
    // wins, so a PPPoE peer may end with none. Example: pty "pppoe -I eth1" followed by nic-eth0
    // gives eth0.
    for (std::size_t i = 0; i < words.size(); ++i) {
      const std::string& word = words[i];
      const std::string next = i + 1 < words.size() ? words[i + 1] : "";
      // ends_with also matches rp-pppoe.so.
      if (word == "plugin" && next.ends_with("pppoe.so")) {
        pppoe = true;
      } else if (word == "pty" && !HelperInterface(next).empty()) {
        pppoe = true;
        interface = HelperInterface(next);
      } else if (word.starts_with("nic-") && word.size() > 4) {
        interface = word.substr(4);
      } else if (std::find(interfaces.begin(), interfaces.end(), word) != interfaces.end()) {
        interface = word;
      }
    }
    if (pppoe) found.push_back({name, interface});
  }
  // Directory order is unspecified, so the results are sorted by peer name.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.peer < b.peer; });
  return found;
}

}  // namespace ratimo::check
