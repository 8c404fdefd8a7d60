/*
 * Writes the month and detail pages, then the frame page, into a folder, each turned into CR LF
 * text in Windows-1252 before ReplaceFile puts it in place. A failure does not stop the other
 * pages; each one adds a German line to the problems. The frame path is returned only when the
 * frame was written.
 */
#include "ui/core/volume_pages.h"

#include <cstring>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/cp1252.h"

namespace ratimo::ui {
namespace {

// Every line end as CR LF, whether the text had LF or CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An LF already preceded by CR is left alone, so "a\r\nb\nc" becomes "a\r\nb\r\nc" and a
    // second pass changes nothing.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

int WritePage(const std::filesystem::path& path, const std::string& content) {
  return ReplaceFile(path, Utf8ToCp1252(WithCrLf(content)), Durability::kReplaceOnly);
}

}  // namespace

bool IsBarePageName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name != kFramePageName;
}

WrittenPages WriteVolumePages(const std::filesystem::path& folder, const HtmlPages& pages) {
  WrittenPages written;
  std::error_code error;
  // With an error_code this overload does not throw, and an existing folder is no error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    written.problems = "Der Ordner " + folder.string() + " kann nicht angelegt werden: " + error.message() + "\n";
    return written;
  }
  const auto problem = [&](const std::string& name, int status) {
    written.problems += "Die Seite " + name + " kann nicht geschrieben werden: " + std::strerror(status) + "\n";
  };
  for (const auto& [name, content] : {std::pair{&pages.monthName, &pages.month}, std::pair{&pages.detailName, &pages.detail}}) {
    if (name->empty() || content->empty()) continue;
    if (!IsBarePageName(*name)) {
      written.problems += "Der Seitenname \"" + *name + "\" des Dienstes ist kein einfacher Dateiname.\n";
      continue;
    }
    // ReplaceFile's nonzero result is an errno value, turned into text by strerror.
    if (const int status = WritePage(folder / *name, *content)) problem(*name, status);
  }
  if (pages.frame.empty()) return written;
  if (const int status = WritePage(folder / kFramePageName, pages.frame)) problem(kFramePageName, status);
  else written.frame = folder / kFramePageName;
  return written;
}

}  // namespace ratimo::ui
