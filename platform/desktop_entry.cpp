#include "platform/desktop_entry.h"

namespace ratimo {
namespace {

constexpr const char* kEntryName = "orvel-ratmon.desktop";

// The Exec key's quoting: a path with blanks or reserved characters goes in double quotes,
// with backslash before '"', '`', '$' and '\'.
std::string ExecArgument(const std::string& path) {
  if (path.find_first_of(" \t\"'`$\\<>|;&*?#()") == std::string::npos) return path;
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::filesystem::path RatmonMenuEntry(const std::filesystem::path& root) {
  return root / "usr/share/applications" / kEntryName;
}

std::filesystem::path RatmonAutostartEntry(const std::filesystem::path& root) {
  return root / "etc/xdg/autostart" / kEntryName;
}

std::string RatmonDesktopEntry(const std::filesystem::path& executable, bool autostart) {
  std::string exec = ExecArgument(executable.string());
  // The desktop file's string escapes: a backslash in a value is written twice.
  std::string escaped;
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
  if (autostart) text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

}  // namespace ratimo
