/*
 * Checks the German error texts of FileErrorText and ArchiveErrorText. errno values are first
 * mapped to a cause by FileErrorFromErrno and then rendered with the file's path. Every cause
 * listed for both enums is compared word for word. A missing name becomes "eine unbenannte Datei",
 * and an over-long text is cut without splitting a UTF-8 letter.
 */
#include "engine/volumelog/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ratimo {
namespace {

TEST(FileError, TextsNameTheFile) {
  struct Case {
    int error;
    const char* text;
  };
  // EACCES and EROFS share the "denied" text. EPROTO has no text of its own and falls back to the
  // unknown-error one, and 0 yields the no-error text without a path.
  const Case cases[] = {
      {ENOENT, "/var/lib/x/Ratmon.dat wurde nicht gefunden."},
      {EACCES, "Zugriff auf /var/lib/x/Ratmon.dat wurde verweigert."},
      {EROFS, "Zugriff auf /var/lib/x/Ratmon.dat wurde verweigert."},
      {ENOSPC, "Beim Zugriff auf /var/lib/x/Ratmon.dat wurde ein voller Datenträger gemeldet."},
      {EIO, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf /var/lib/x/Ratmon.dat gemeldet."},
      {EMFILE,
       "/var/lib/x/Ratmon.dat konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."},
      {ENOTDIR, "/var/lib/x/Ratmon.dat enthält eine ungültige Pfadangabe."},
      {EBUSY,
       "Eine Zugriffsverletzung ist während des Zugriffs auf /var/lib/x/Ratmon.dat aufgetreten."},
      {ENOLCK, "Eine Sperrverletzung ist während des Zugriffs auf /var/lib/x/Ratmon.dat aufgetreten."},
      {EPROTO, "Ein unbekannter Fehler ist beim Zugriff auf /var/lib/x/Ratmon.dat aufgetreten."},
      {0, "Kein Fehler aufgetreten."},
  };
  for (const Case& c : cases) {
    // The errno value tags each failure so a failing row can be found.
    SCOPED_TRACE(c.error);
    EXPECT_EQ(FileErrorText(FileErrorFromErrno(c.error), "/var/lib/x/Ratmon.dat"), c.text);
  }
}

TEST(FileError, EveryTableEntry) {
  struct FileCase {
    FileErrorCause cause;
    const char* text;
  };
  const FileCase files[] = {
      {FileErrorCause::kInvalidFile, "Eine ungültige Dateikennung wurde mit a.dat verbunden."},
      {FileErrorCause::kRemoveCurrentDir,
       "Das Verzeichnis a.dat konnte nicht entfernt werden, da es das aktuelle Verzeichnis ist. "},
      {FileErrorCause::kDirectoryFull, "a.dat konnte nicht erstellt werden, da das Verzeichnis voll ist."},
      {FileErrorCause::kBadSeek, "Positionierungsfehler auf a.dat."},
      {FileErrorCause::kEndOfFile,
       "Es wurde versucht, auf eine Stelle hinter dem Ende von a.dat zuzugreifen."},
  };
  for (const FileCase& c : files) EXPECT_EQ(FileErrorText(c.cause, "a.dat"), c.text);

  struct ArchiveCase {
    ArchiveErrorCause cause;
    const char* text;
  };
  const ArchiveCase archives[] = {
      {ArchiveErrorCause::kNone, "Kein Fehler aufgetreten."},
      {ArchiveErrorCause::kGeneric, "Ein unbekannter Fehler ist beim Zugriff auf a.dat aufgetreten."},
      {ArchiveErrorCause::kReadOnly, "a.dat ist nur lesbar. Es wurde versucht, darauf zu schreiben."},
      {ArchiveErrorCause::kEndOfFile,
       "Es wurde versucht, auf eine Stelle hinter dem Ende von a.dat zuzugreifen."},
      {ArchiveErrorCause::kWriteOnly, "a.dat ist lesegeschützt. Es wurde versucht, davon zu lesen."},
      {ArchiveErrorCause::kBadFormat, "a.dat hat ein falsches Format."},
      {ArchiveErrorCause::kBadClass, "a.dat enthielt ein unerwartetes Objekt."},
      {ArchiveErrorCause::kBadSchema, "a.dat enthält ein falsches Schema."},
  };
  for (const ArchiveCase& c : archives) EXPECT_EQ(ArchiveErrorText(c.cause, "a.dat"), c.text);
}

TEST(FileError, WithoutANameTheFileIsUnnamed) {
  // An empty name is replaced by "eine unbenannte Datei" in both tables; in the archive text it
  // starts the sentence, still in lower case.
  EXPECT_EQ(FileErrorText(FileErrorCause::kAccessDenied, {}),
            "Zugriff auf eine unbenannte Datei wurde verweigert.");
  EXPECT_EQ(ArchiveErrorText(ArchiveErrorCause::kBadFormat, {}),
            "eine unbenannte Datei hat ein falsches Format.");
}

TEST(FileError, LongTextsAreCutOnACharacterBoundary) {
  std::string name;
  // Each "ä" is two bytes in UTF-8, so the name alone is 1200 bytes.
  for (int i = 0; i < 600; ++i) name += "ä";
  const std::string text = FileErrorText(FileErrorCause::kAccessDenied, name);
  // Together with the even-length check below, these bounds admit only 510 bytes: 12 prefix bytes
  // plus 249 whole letters. A cut in the middle of a letter would leave an odd length.
  EXPECT_LE(text.size(), 511u);
  EXPECT_GE(text.size(), 509u);
  EXPECT_EQ(text.size() % 2, 0u);  // "Zugriff auf " is 12 bytes, then whole two-byte letters
}

}  // namespace
}  // namespace ratimo
