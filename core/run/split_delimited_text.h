// The pieces of a text at hand, as a list.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/split_rules.h"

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

// The pieces a run with these rules writes for text, collected in order. Fails with "No delimiter
// given" when delimiterText is empty.
PieceList SplitDelimitedText(std::string_view text, std::string_view delimiterText,
                             const SplitRules& rules = {});

}  // namespace varkello
