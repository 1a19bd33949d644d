// Line breaking for piece files.
#include "core/line_breaks.h"

#include <algorithm>

namespace varkello {

std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  ForEachLine(piece, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::string FileBytesOf(std::string_view piece, std::size_t partSize) {
  std::string fileBytes;
  const auto append = [&fileBytes](std::string_view bytes) { fileBytes.append(bytes); };
  FileBytesConverter converter;
  for (std::size_t at = 0; at < piece.size(); at += std::min(partSize, piece.size() - at)) {
    converter.Add(piece.substr(at, partSize), append);
  }
  converter.Finish(append);
  return fileBytes;
}

}  // namespace varkello
