// Writing one piece as one text file.
#pragma once

#include <string>
#include <string_view>

#include "core/file_descriptor.h"
#include "core/line_breaks.h"

namespace varkello {

// One piece file open for writing. The piece's bytes go in as they come; line breaks are
// converted and small parts gathered, so that a file costs few writes however its piece arrives.
class PieceFileOutput {
 public:
  // Creates or replaces the file name in the open directory directoryFd (or AT_FDCWD). A new
  // file gets mode 0666 less the umask; a file another process holds an advisory lock on is left
  // untouched, and so is anything that is neither a regular file nor a device. The file stays
  // locked until it is closed. Fails with "Unable to create file "<shownPath>": <reason>".
  // shownPath and gather are lent for the file's lifetime; gather is a buffer, so that a run of
  // many files reuses one.
  PieceFileOutput(int directoryFd, const char* name, const std::string& shownPath,
                  std::string& gather);

  void Append(std::string_view pieceBytes);
  // Ends the last line, writes what is gathered and closes the file. Fails with
  // "Stream write error" (detail: "<shownPath>: <reason>"); the bytes written before stay.
  void Finish();

 private:
  void Put(std::string_view fileBytes);
  void Flush();

  FileDescriptor file_;
  const std::string& shownPath_;
  std::string& gather_;
  FileBytesConverter converter_;
};

// Creates or replaces the file at path with the piece's lines, each followed by one LF, by the
// rules of PieceFileOutput.
void WritePieceFile(const std::string& path, std::string_view piece);

// "Unable to create file "<shownPath>": <the system's text for errorNumber>".
[[noreturn]] void FailToCreateFile(const std::string& shownPath, int errorNumber);

}  // namespace varkello
