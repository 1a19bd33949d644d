// Line breaking for piece files.
#include "core/line_breaks.h"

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

}  // namespace varkello
