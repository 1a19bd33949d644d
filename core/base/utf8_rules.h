// The rules of UTF-8 sequences (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF), in one place for every reader that checks or measures them.
#pragma once

#include <cstddef>
#include <string_view>

namespace varkello {

// What a byte asks of the bytes after it when it starts a sequence: how many continuation bytes
// follow (0 for ASCII, -1 for a byte that starts none), and the range the first of them must lie
// in; every later one lies in 0x80…0xBF.
struct Utf8Lead {
  int following = -1;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
};

constexpr Utf8Lead Utf8LeadOf(unsigned char byte) {
  if (byte < 0x80) return {0};
  if (byte >= 0xC2 && byte <= 0xDF) return {1};
  if (byte == 0xE0) return {2, 0xA0, 0xBF};  // overlong below
  if (byte == 0xED) return {2, 0x80, 0x9F};  // surrogates above
  if (byte >= 0xE1 && byte <= 0xEF) return {2};
  if (byte == 0xF0) return {3, 0x90, 0xBF};  // overlong below
  if (byte == 0xF4) return {3, 0x80, 0x8F};  // above U+10FFFF
  if (byte >= 0xF1 && byte <= 0xF3) return {3};
  return {};  // a continuation byte, C0, C1, F5…FF
}

constexpr bool IsUtf8Continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// How many bytes of text to keep so that at most limit bytes remain and no character is cut in
// two.
constexpr std::size_t Utf8PrefixSize(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

}  // namespace varkello
