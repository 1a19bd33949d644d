// Turning a fuzzer's bytes into the fields of the operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/rules/split_rules.h"

namespace varkello::fuzzing {

// Reads the input front to back; past the end every read gives nothing.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(bytes_[0]);
    bytes_.remove_prefix(1);
    return byte;
  }
  std::string_view Take(std::size_t count) {
    const std::string_view taken = bytes_.substr(0, count);
    bytes_.remove_prefix(taken.size());
    return taken;
  }
  std::string_view Rest() { return Take(bytes_.size()); }

 private:
  std::string_view bytes_;
};

// The delimiter field: one to four bytes, so that every kind of first character occurs (ASCII,
// the quote byte, multi-byte UTF-8 and bytes that start no valid sequence).
inline std::string DelimiterText(FuzzInput& input) {
  const std::size_t length = 1 + input.Byte() % 4;
  return std::string(input.Take(length));
}

// The options of a run from one byte: each bit turns one on or off, and two bits choose how the
// files are numbered.
inline SplitRules Rules(FuzzInput& input) {
  const std::uint8_t bits = input.Byte();
  SplitRules rules;
  rules.wholeDelimiter = (bits & 1) != 0;
  rules.quotes = (bits & 2) == 0 ? QuoteRule::Start : QuoteRule::Off;
  rules.trim = (bits & 4) != 0;
  rules.skipEmpty = (bits & 8) != 0;
  rules.firstNumber = (bits & 16) != 0 ? 0 : 1;
  const int width = (bits >> 5) & 3;
  if (width == 1) rules.width = {NumberWidth::Kind::Fixed, 3};
  if (width == 2) rules.width = {NumberWidth::Kind::Auto, 0};
  return rules;
}

}  // namespace varkello::fuzzing
