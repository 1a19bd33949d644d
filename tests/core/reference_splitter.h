// A deliberately plain model of the splitting rules, one byte at a time, to check the fast
// splitter against. Positions count from 1 as in the rules' own wording.
#pragma once

#include <string>
#include <vector>

namespace varkello::testing {

inline bool DelimiterAt(const std::string& text, std::size_t i, const std::string& delimiter) {
  return text.compare(i - 1, delimiter.size(), delimiter) == 0;
}

// The pieces of text; consumed, when given, counts the bytes that go into no piece.
inline std::vector<std::string> ReferenceSplit(const std::string& text,
                                               const std::string& delimiter, char quote,
                                               std::size_t* consumed = nullptr) {
  std::size_t dropped = 0;
  std::vector<std::string> pieces;
  const std::size_t len = text.size();
  auto byteAt = [&text](std::size_t position) { return text[position - 1]; };
  std::size_t i = 1;
  bool notFirst = false;
  while (i <= len) {
    if (notFirst && DelimiterAt(text, i, delimiter)) {
      i += delimiter.size();
      dropped += delimiter.size();
    }
    if (i > len) {
      if (notFirst) pieces.emplace_back();
    } else if (byteAt(i) == quote) {
      std::size_t j = i + 1;
      while (j <= len && (byteAt(j) != quote || (j + 1 <= len && byteAt(j + 1) == quote))) {
        j += byteAt(j) == quote ? 2 : 1;
      }
      std::string piece;
      dropped += j <= len ? 2 : 1;  // the opening quote, and the closing one if there is one
      for (std::size_t k = i + 1; k <= j - 1 && k <= len; ++k) {
        piece.push_back(byteAt(k));
        if (byteAt(k) == quote && k + 1 <= j - 1 && byteAt(k + 1) == quote) {
          ++k;
          ++dropped;
        }
      }
      pieces.push_back(piece);
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j <= len && !DelimiterAt(text, j, delimiter)) ++j;
      pieces.push_back(text.substr(i - 1, j - i));
      i = j;
    }
    notFirst = true;
  }
  if (consumed != nullptr) *consumed = dropped;
  return pieces;
}

}  // namespace varkello::testing
