// A plain model of the cut at lines that match, to check the streaming cut against: the text
// broken into lines first (LF, CR LF, CR; with CSV quotes a break inside quotes ends no line),
// each line matched on its own, the pieces and their titles made from the list.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/cut/line_pattern.h"

namespace varkello::testing {

struct TitledPiece {
  std::string bytes;
  std::string title;
  bool operator==(const TitledPiece&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TitledPiece& piece) {
  return out << "{\"" << piece.bytes << "\" titled \"" << piece.title << "\"}";
}

inline std::vector<TitledPiece> ModelLineCut(const std::string& text, const std::string& pattern,
                                             bool after, bool csv) {
  LinePattern matcher(pattern);
  std::vector<TitledPiece> pieces;
  if (text.empty()) return pieces;
  TitledPiece current;
  std::optional<std::string> group;
  std::optional<std::string> firstLine;
  auto end = [&] {
    current.title = group ? *group : firstLine.value_or("");
    pieces.push_back(current);
    current = {};
    group.reset();
    firstLine.reset();
  };
  bool quoted = false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t lineEnd = at;
    for (; lineEnd < text.size(); ++lineEnd) {
      const char c = text[lineEnd];
      if (csv && c == '"') quoted = !quoted;
      if (!quoted && (c == '\n' || c == '\r')) break;
    }
    std::size_t next = lineEnd;
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    const std::string line = text.substr(at, lineEnd - at);
    const auto match = matcher.MatchLine(line);
    if (match && !after) {
      if (at > 0) end();  // no piece before a first line that matches
      if (match->group) group = std::string(*match->group);
    }
    const std::size_t first = line.find_first_not_of(" \t\v\f\r\n");
    if (!firstLine && first != std::string::npos) {
      firstLine = line.substr(first, line.find_last_not_of(" \t\v\f\r\n") - first + 1);
    }
    current.bytes += text.substr(at, next - at);
    if (match && after) {
      if (match->group) group = std::string(*match->group);
      end();
    }
    at = next;
  }
  if (!current.bytes.empty()) end();  // nor after a last one that ends a piece
  return pieces;
}

}  // namespace varkello::testing
