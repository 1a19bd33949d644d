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

void ReduceDoubledQuotes(std::string_view content, char quote, std::string& reduced) {
  reduced.clear();
  reduced.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    reduced.push_back(content[i]);
    if (content[i] == quote && i + 1 < content.size() && content[i + 1] == quote) ++i;
  }
}

}  // namespace

std::optional<std::string_view> PieceReader::Next() {
  if (at_ >= text_.size()) return std::nullopt;
  buffered_ = false;
  std::string_view piece;
  // The delimiter that ended the previous piece (or followed its closing quote) is consumed.
  if (notFirst_ && text_.substr(at_).starts_with(delimiter_)) at_ += delimiter_.size();
  if (at_ >= text_.size()) {
    piece = text_.substr(text_.size());  // a delimiter as the last byte ends an empty piece
  } else if (text_[at_] == quote_) {
    bool doubled = false;
    const std::size_t close = FindClosingQuote(text_, at_, quote_, doubled);
    piece = text_.substr(at_ + 1, close - at_ - 1);
    if (doubled) {
      ReduceDoubledQuotes(piece, quote_, buffer_);
      piece = buffer_;
      buffered_ = true;
    }
    at_ = close + 1;
  } else {
    const std::size_t end = FindDelimiter(text_, at_, delimiter_);
    piece = text_.substr(at_, end - at_);
    at_ = end;
  }
  notFirst_ = true;
  return piece;
}

std::int64_t CountPieces(std::string_view text, std::string_view delimiter, char quote) {
  PieceReader reader(text, delimiter, quote);
  std::int64_t count = 0;
  while (reader.Next()) ++count;
  return count;
}

PieceList SplitDelimitedText(std::string_view text, std::string_view delimiter, char quote) {
  PieceList pieces;
  PieceReader reader(text, delimiter, quote);
  while (const std::optional<std::string_view> piece = reader.Next()) {
    if (reader.LastPieceIsBuffered()) {
      pieces.AppendOwned(std::string(*piece));
    } else {
      pieces.AppendView(*piece);
    }
  }
  return pieces;
}

}  // namespace varkello
