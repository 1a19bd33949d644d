// Cutting a text into pieces at a delimiter, with double-quoted pieces protected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkello {

// The ordered pieces of one text. Most pieces are views into the text that was split, so the
// text must outlive the list; quoted pieces whose doubled quotes were reduced own their bytes.
class PieceList {
 public:
  PieceList() = default;
  PieceList(const PieceList&) = delete;
  PieceList& operator=(const PieceList&) = delete;
  PieceList(PieceList&&) = default;
  PieceList& operator=(PieceList&&) = default;

  std::size_t size() const { return pieces_.size(); }
  bool empty() const { return pieces_.empty(); }
  std::string_view operator[](std::size_t index) const { return pieces_[index]; }
  auto begin() const { return pieces_.begin(); }
  auto end() const { return pieces_.end(); }

  void AppendView(std::string_view piece) { pieces_.push_back(piece); }
  // Keeps the bytes in the list itself; a deque never moves its elements, so views stay valid.
  void AppendOwned(std::string piece) { pieces_.push_back(owned_.emplace_back(std::move(piece))); }

 private:
  std::vector<std::string_view> pieces_;
  std::deque<std::string> owned_;
};

// Reads the pieces of a text one after another, so that a long text need not be held twice.
// Cutting rules as for SplitDelimitedText below.
class PieceReader {
 public:
  PieceReader(std::string_view text, std::string_view delimiter, char quote)
      : text_(text), delimiter_(delimiter), quote_(quote) {}

  // The next piece, or nullopt after the last. It is a view into the text, or, for a quoted piece
  // whose doubled quotes were reduced, into the reader's own buffer, valid until the next call.
  std::optional<std::string_view> Next();
  bool LastPieceIsBuffered() const { return buffered_; }

 private:
  std::string_view text_;
  std::string_view delimiter_;
  char quote_;
  std::size_t at_ = 0;
  bool notFirst_ = false;
  bool buffered_ = false;
  std::string buffer_;
};

// The number of pieces SplitDelimitedText gives for the same arguments.
std::int64_t CountPieces(std::string_view text, std::string_view delimiter, char quote);

// Cuts text at every occurrence of delimiter (one UTF-8 character, 1 to 4 bytes). A piece that
// starts with the quote byte runs to its closing quote, keeps the delimiters inside it and has
// each doubled quote reduced to one. An empty text gives no pieces; nothing else is dropped.
PieceList SplitDelimitedText(std::string_view text, std::string_view delimiter, char quote);

}  // namespace varkello
