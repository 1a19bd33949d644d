// The splitter. Inputs: the text, the delimiter bytes and the quote byte. One pass, left to right;
// plain pieces and quoted pieces without doubled quotes are views, so the text is never copied.
#include "split_delimited_text.h"

#include <cstring>

namespace varkello {
namespace {

// Position of the next delimiter at or after from, or text.size() when there is none.
std::size_t FindDelimiter(std::string_view text, std::size_t from, std::string_view delimiter) {
  if (delimiter.size() == 1) {
    const void* hit = std::memchr(text.data() + from, delimiter[0], text.size() - from);
    return hit == nullptr ? text.size() : static_cast<const char*>(hit) - text.data();
  }
  const std::size_t hit = text.find(delimiter, from);
  return hit == std::string_view::npos ? text.size() : hit;
}

// End of a quoted piece whose opening quote is at open: the first quote byte not followed by
// another, or text.size() when the quote is never closed. Reports whether doubled quotes occur.
std::size_t FindClosingQuote(std::string_view text, std::size_t open, char quote, bool& doubled) {
  std::size_t at = open + 1;
  while (at < text.size()) {
    const void* hit = std::memchr(text.data() + at, quote, text.size() - at);
    if (hit == nullptr) return text.size();
    at = static_cast<const char*>(hit) - text.data();
    if (at + 1 < text.size() && text[at + 1] == quote) {
      doubled = true;
      at += 2;
    } else {
      return at;
    }
  }
  return text.size();
}

std::string ReduceDoubledQuotes(std::string_view content, char quote) {
  std::string reduced;
  reduced.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    reduced.push_back(content[i]);
    if (content[i] == quote && i + 1 < content.size() && content[i + 1] == quote) ++i;
  }
  return reduced;
}

}  // namespace

PieceList SplitDelimitedText(std::string_view text, std::string_view delimiter, char quote) {
  PieceList pieces;
  std::size_t at = 0;
  bool notFirst = false;
  while (at < text.size()) {
    // The delimiter that ended the previous piece (or followed its closing quote) is consumed.
    if (notFirst && text.substr(at).starts_with(delimiter)) at += delimiter.size();
    if (at >= text.size()) {
      if (notFirst) pieces.AppendView(text.substr(text.size()));
    } else if (text[at] == quote) {
      bool doubled = false;
      const std::size_t close = FindClosingQuote(text, at, quote, doubled);
      const std::string_view content = text.substr(at + 1, close - at - 1);
      if (doubled) {
        pieces.AppendOwned(ReduceDoubledQuotes(content, quote));
      } else {
        pieces.AppendView(content);
      }
      at = close + 1;
    } else {
      const std::size_t end = FindDelimiter(text, at, delimiter);
      pieces.AppendView(text.substr(at, end - at));
      at = end;
    }
    notFirst = true;
  }
  return pieces;
}

}  // namespace varkello
