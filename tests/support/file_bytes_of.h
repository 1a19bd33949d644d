// The file bytes of a whole piece, through the converter the writer uses, given in parts: what the
// tests compare the line rule against.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/files/line_breaks.h"

namespace varkello::testing {

// The bytes of the file for piece, converted in parts of partSize bytes.
inline std::string FileBytesOf(std::string_view piece,
                               std::size_t partSize = std::string_view::npos) {
  std::string fileBytes;
  const auto append = [&fileBytes](std::string_view bytes) { fileBytes.append(bytes); };
  FileBytesConverter converter;
  for (std::size_t at = 0; at < piece.size(); at += std::min(partSize, piece.size() - at)) {
    converter.Add(piece.substr(at, partSize), append);
  }
  converter.Finish(append);
  return fileBytes;
}

}  // namespace varkello::testing
