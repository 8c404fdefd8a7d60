/*
 * Turns an errno value into a file error cause, and a cause into its German message with the
 * file's name filled in. Each public text function picks a template from one of two switches and
 * passes it to a shared filler. The filler substitutes the name and cuts the result to a bounded
 * byte length without splitting a UTF-8 character.
 */
#include "engine/volumelog/file_error.h"

#include <cerrno>
#include <string_view>

namespace ratimo {
namespace {

// Messages are cut to this many bytes, as the message buffer they came from allowed.
constexpr std::size_t kMaxMessageBytes = 511;

// Every text except the kNone one carries one %1. The return after the switch serves values
// outside the enumerators, which a cast can produce.
std::string_view FileTemplate(FileErrorCause cause) {
  switch (cause) {
    case FileErrorCause::kNone: return "Kein Fehler aufgetreten.";
    case FileErrorCause::kGeneric: return "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten.";
    case FileErrorCause::kFileNotFound: return "%1 wurde nicht gefunden.";
    case FileErrorCause::kBadPath: return "%1 enthält eine ungültige Pfadangabe.";
    case FileErrorCause::kTooManyOpenFiles:
      return "%1 konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind.";
    case FileErrorCause::kAccessDenied: return "Zugriff auf %1 wurde verweigert.";
    case FileErrorCause::kInvalidFile: return "Eine ungültige Dateikennung wurde mit %1 verbunden.";
    case FileErrorCause::kRemoveCurrentDir:
      return "Das Verzeichnis %1 konnte nicht entfernt werden, da es das aktuelle Verzeichnis ist. ";
    case FileErrorCause::kDirectoryFull:
      return "%1 konnte nicht erstellt werden, da das Verzeichnis voll ist.";
    case FileErrorCause::kBadSeek: return "Positionierungsfehler auf %1.";
    case FileErrorCause::kHardIo:
      return "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf %1 gemeldet.";
    case FileErrorCause::kSharingViolation:
      return "Eine Zugriffsverletzung ist während des Zugriffs auf %1 aufgetreten.";
    case FileErrorCause::kLockViolation:
      return "Eine Sperrverletzung ist während des Zugriffs auf %1 aufgetreten.";
    case FileErrorCause::kDiskFull: return "Beim Zugriff auf %1 wurde ein voller Datenträger gemeldet.";
    case FileErrorCause::kEndOfFile:
      return "Es wurde versucht, auf eine Stelle hinter dem Ende von %1 zuzugreifen.";
  }
  return "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten.";
}

// Uses the same scheme as FileTemplate, for errors in a data file's content.
std::string_view ArchiveTemplate(ArchiveErrorCause cause) {
  switch (cause) {
    case ArchiveErrorCause::kNone: return "Kein Fehler aufgetreten.";
    case ArchiveErrorCause::kGeneric:
      return "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten.";
    case ArchiveErrorCause::kReadOnly:
      return "%1 ist nur lesbar. Es wurde versucht, darauf zu schreiben.";
    case ArchiveErrorCause::kEndOfFile:
      return "Es wurde versucht, auf eine Stelle hinter dem Ende von %1 zuzugreifen.";
    case ArchiveErrorCause::kWriteOnly:
      return "%1 ist lesegeschützt. Es wurde versucht, davon zu lesen.";
    case ArchiveErrorCause::kBadFormat: return "%1 hat ein falsches Format.";
    case ArchiveErrorCause::kBadClass: return "%1 enthielt ein unerwartetes Objekt.";
    case ArchiveErrorCause::kBadSchema: return "%1 enthält ein falsches Schema.";
  }
  return "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten.";
}

// Only the first %1 is replaced, so a file name that itself contains %1 is not searched again.
std::string Fill(std::string_view message, const std::filesystem::path& file) {
  const std::string name = file.empty() ? std::string("eine unbenannte Datei") : file.string();
  std::string text(message);
  if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, name);
  if (text.size() > kMaxMessageBytes) {
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a character's lead
    // byte. Example: if a two-byte ä starts at byte 510, byte 511 is its continuation, so cut
    // becomes 510 and the whole ä goes, leaving 510 bytes.
    std::size_t cut = kMaxMessageBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

}  // namespace

// Groups related errno values under one cause. Path shape problems (ENOTDIR, ENAMETOOLONG, ELOOP,
// EINVAL, EISDIR) become kBadPath, and permission and read-only file system errors become
// kAccessDenied. Quota and file size limits count as a full disk, and anything unlisted is
// kGeneric.
FileErrorCause FileErrorFromErrno(int error) {
  switch (error) {
    case 0: return FileErrorCause::kNone;
    case ENOENT: return FileErrorCause::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EISDIR: return FileErrorCause::kBadPath;
    case EMFILE:
    case ENFILE: return FileErrorCause::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return FileErrorCause::kAccessDenied;
    case EBADF: return FileErrorCause::kInvalidFile;
    // EMLINK, too many links, is reported as a full directory.
    case EMLINK: return FileErrorCause::kDirectoryFull;
    case ESPIPE: return FileErrorCause::kBadSeek;
    case EIO: return FileErrorCause::kHardIo;
    case EBUSY:
    case ETXTBSY: return FileErrorCause::kSharingViolation;
    case ENOLCK:
    case EDEADLK: return FileErrorCause::kLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileErrorCause::kDiskFull;
    default: return FileErrorCause::kGeneric;
  }
}

std::string FileErrorText(FileErrorCause cause, const std::filesystem::path& file) {
  return Fill(FileTemplate(cause), file);
}

std::string ArchiveErrorText(ArchiveErrorCause cause, const std::filesystem::path& file) {
  return Fill(ArchiveTemplate(cause), file);
}

}  // namespace ratimo
