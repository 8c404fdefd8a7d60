// The German error texts the volume log reports for file and data file errors. "%1" in a
// text stands for the file's name.
#pragma once
#include <filesystem>
#include <string>

namespace ratimo {

// Why opening, reading or writing a file failed.
enum class FileErrorCause {
  kNone,
  kGeneric,
  kFileNotFound,
  kBadPath,
  kTooManyOpenFiles,
  kAccessDenied,
  kInvalidFile,
  kRemoveCurrentDir,
  kDirectoryFull,
  kBadSeek,
  kHardIo,
  kSharingViolation,
  kLockViolation,
  kDiskFull,
  kEndOfFile,
};

// Why the content of a data file could not be taken.
enum class ArchiveErrorCause {
  kNone,
  kGeneric,
  kReadOnly,
  kEndOfFile,
  kWriteOnly,
  kBadFormat,
  kBadClass,
  kBadSchema,
};

FileErrorCause FileErrorFromErrno(int error);

// The message with %1 replaced by `file`; an empty path reads "eine unbenannte Datei".
std::string FileErrorText(FileErrorCause cause, const std::filesystem::path& file);
std::string ArchiveErrorText(ArchiveErrorCause cause, const std::filesystem::path& file);

}  // namespace ratimo
