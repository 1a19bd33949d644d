// A plain model of a piece file's bytes, one byte at a time.
#pragma once

#include <string>
#include <string_view>

namespace varkello::fuzzing {

// Every CR LF and every lone CR becomes LF; a piece that is not empty ends with LF.
inline std::string ReferenceFileBytes(std::string_view piece) {
  std::string bytes;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\r') {
      bytes += '\n';
      if (i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
    } else {
      bytes += piece[i];
    }
  }
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  return bytes;
}

}  // namespace varkello::fuzzing
