/*
 * Builds a desktop entry's text for the program, writes it to the menu, system autostart or user
 * autostart location, and reads the command back out of an existing entry. Writing quotes the
 * executable path by the Exec rules and then doubles backslashes as the file's string escape.
 * Reading undoes the two in reverse order, UnescapeValue before SplitExec. A Hidden=true line in
 * the desktop group makes the reader report no command.
 */
#include "platform/desktop_entry.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace ratimo {
namespace {

constexpr const char* kEntryName = "orvel-ratmon.desktop";

// The Exec key's quoting: a path with blanks or reserved characters goes in double quotes,
// with backslash before '"', '`', '$' and '\'.
std::string ExecArgument(const std::string& path) {
  // A path with none of these characters is written bare; one with any of them is quoted whole, so
  // /opt/my app becomes "/opt/my app".
  if (path.find_first_of(" \t\"'`$\\<>|;&*?#()") == std::string::npos) return path;
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}


std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash as the value's last character is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    // \s is a space; any other escaped character, a second backslash included, stands for itself.
    out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
  }
  return out;
}

// The Exec value's words: double quotes group, a backslash inside them takes the next
// character as it is, "%%" is a percent sign and other field codes stand for nothing here.
std::optional<std::vector<std::string>> SplitExec(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') quoted = false;
      else if (c == '\\' && i + 1 < exec.size()) word += exec[++i];
      else word += c;
    } else if (c == '"') {
      // A quote opens a word even with nothing before it, so "" yields one empty word.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      // The character after '%' is consumed either way, and only a second '%' adds to the word, so
      // %f vanishes; a '%' at the very end falls through and is kept literally.
      if (exec[++i] == '%') {
        word += '%';
        inWord = true;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unclosed quote makes the line unusable, as does a line of only blanks and field codes.
  if (quoted) return std::nullopt;
  if (inWord) words.push_back(word);
  if (words.empty()) return std::nullopt;
  return words;
}

}  // namespace

std::filesystem::path RatmonMenuEntry(const std::filesystem::path& root) {
  return root / "usr/share/applications" / kEntryName;
}

std::filesystem::path RatmonAutostartEntry(const std::filesystem::path& root) {
  return root / "etc/xdg/autostart" / kEntryName;
}

std::filesystem::path RatmonUserAutostartEntry() {
  // The autostart folder is taken beside UserConfigDir's own folder, under its parent.
  return UserConfigDir().parent_path() / "autostart" / kEntryName;
}

std::string RatmonDesktopEntry(const std::filesystem::path& executable, bool autostart) {
  std::string exec = ExecArgument(executable.string());
  // The desktop file's string escapes: a backslash in a value is written twice.
  std::string escaped;
  // This is the second layer on top of ExecArgument's backslashes: /a$b becomes "/a\$b" and then
  // "/a\\$b" in the file, which UnescapeValue and then SplitExec turn back into /a$b.
  for (char c : exec) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.4\n"
      "Name=Orvel Ratmon\n"
      "GenericName=DSL-Übertragungsraten\n"
      "Comment=Zeigt die aktuellen Übertragungsraten des Orvel DSL-Zugangs und das Volumenprotokoll\n"
      "Exec=" + escaped + "\n"
      "Icon=network-transmit-receive\n"
      "Terminal=false\n"
      "Categories=Network;Monitor;\n";
  // Only the autostart variant gets this key; the text is otherwise identical.
  if (autostart) text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

std::string HiddenDesktopEntry() { return "[Desktop Entry]\nType=Application\nName=Orvel Ratmon\nHidden=true\n"; }

int WriteDesktopEntry(const std::filesystem::path& file, const std::string& text) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // create_directories reports no error when the folder already exists.
  if (error) return error.value();
  // ReplaceFile's nonzero status is returned as it is; chmod runs only once the file is in place.
  if (const int status = ReplaceFile(file, text, Durability::kDurable)) return status;
  return ::chmod(file.c_str(), 0755) == 0 ? 0 : errno;
}

std::optional<std::vector<std::string>> DesktopEntryCommand(const std::filesystem::path& file) {
  const FileRead read = ReadWholeFile(file);
  if (read.error) return std::nullopt;
  bool inGroup = false;
  std::optional<std::vector<std::string>> command;
  std::size_t at = 0;
  // Lines are split on '\n' and a trailing '\r' is dropped, so CRLF files read the same.
  while (at < read.bytes.size()) {
    std::size_t end = read.bytes.find('\n', at);
    if (end == std::string::npos) end = read.bytes.size();
    std::string line = read.bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Each group header switches inGroup; keys count only inside [Desktop Entry].
    if (!line.empty() && line[0] == '[') inGroup = line == "[Desktop Entry]";
    else if (inGroup && line == "Hidden=true") return std::nullopt;
    else if (inGroup && line.rfind("Exec=", 0) == 0 && !command) command = SplitExec(UnescapeValue(line.substr(5)));
  }
  return command;
}

}  // namespace ratimo
