// Reading and writing sizes with their suffixes.
#include "core/rules/byte_size.h"

#include <utility>

namespace varkello {
namespace {

struct Suffix {
  std::string_view text;
  std::uint64_t factor;
};

constexpr std::uint64_t kKi = 1024;
constexpr Suffix kSuffixes[] = {
    {"", 1},
    {"K", kKi},
    {"KiB", kKi},
    {"KB", 1000},
    {"M", kKi* kKi},
    {"MiB", kKi* kKi},
    {"MB", 1000 * 1000},
    {"G", kKi* kKi* kKi},
    {"GiB", kKi* kKi* kKi},
    {"GB", 1000 * 1000 * 1000},
    {"T", kKi* kKi* kKi* kKi},
    {"TiB", kKi* kKi* kKi* kKi},
    {"TB", std::uint64_t{1000} * 1000 * 1000 * 1000},
};

}  // namespace

std::optional<std::uint64_t> ParseByteSize(std::string_view text) {
  std::size_t digits = 0;
  std::uint64_t number = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    const auto digit = static_cast<std::uint64_t>(text[digits] - '0');
    if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  if (digits == 0 || number == 0) return std::nullopt;
  const std::string_view suffix = text.substr(digits);
  for (const Suffix& known : kSuffixes) {
    if (suffix != known.text) continue;
    if (number > UINT64_MAX / known.factor) return std::nullopt;
    return number * known.factor;
  }
  return std::nullopt;
}

std::string ByteSizeText(std::uint64_t bytes) {
  std::uint64_t number = bytes;
  std::string_view suffix;
  for (const auto& [text, factor] : {std::pair<std::string_view, std::uint64_t>{"K", kKi},
                                     {"M", kKi * kKi},
                                     {"G", kKi * kKi * kKi}}) {
    if (bytes >= factor && bytes % factor == 0) {
      number = bytes / factor;
      suffix = text;
    }
  }
  return std::to_string(number) + std::string(suffix);
}

}  // namespace varkello
