// Line breaking for piece files.
#include "core/line_breaks.h"

#include <algorithm>

namespace varkello {

// The converter hands out views into the piece, cut only at CRs, and its own LFs; so every
// line's bytes lie in one view, and a line ends at each LF handed out.
std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  std::string_view line;
  const auto takeFileBytes = [&](std::string_view fileBytes) {
    for (std::size_t end; (end = fileBytes.find('\n')) != std::string_view::npos;) {
      lines.push_back(line.empty() ? fileBytes.substr(0, end) : line);
      line = {};
      fileBytes.remove_prefix(end + 1);
    }
    if (!fileBytes.empty()) line = fileBytes;
  };
  FileBytesConverter converter;
  converter.Add(piece, takeFileBytes);
  converter.Finish(takeFileBytes);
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
