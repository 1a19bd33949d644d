// Writing one piece as one text file.
#pragma once

#include <string>
#include <string_view>

namespace varkello {

// Creates or replaces the file at path with the piece's lines, each followed by one LF. A new file
// gets mode 0666 less the umask. A file another process holds an advisory lock on is left
// untouched. Fails with "Unable to create file "<path>": <reason>" or "Stream write error".
void WritePieceFile(const std::string& path, std::string_view piece);

// The same, with the file named relative to an open directory (or AT_FDCWD); shownPath is the
// path that failure messages name.
void WritePieceFileAt(int directoryFd, const char* name, const std::string& shownPath,
                      std::string_view piece);

}  // namespace varkello
