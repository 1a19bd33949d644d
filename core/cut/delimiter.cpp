// The delimiter is taken as a character, not a byte: cutting at the lead byte of "ä" or "€"
// would split German text inside a character and write broken UTF-8.
#include "core/cut/delimiter.h"

#include "core/base/failure.h"
#include "core/base/utf8_rules.h"

namespace varkello {
namespace {

// Length of the valid multi-byte UTF-8 sequence at the start of text, or 0 when there is none.
std::size_t ValidSequenceLength(std::string_view text) {
  const Utf8Lead lead = Utf8LeadOf(static_cast<unsigned char>(text[0]));
  if (lead.following <= 0) return 0;
  const auto length = static_cast<std::size_t>(lead.following) + 1;
  if (text.size() < length) return 0;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < lead.secondLow || second > lead.secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsUtf8Continuation(static_cast<unsigned char>(text[i]))) return 0;
  }
  return length;
}

}  // namespace

std::string_view FirstCharacter(std::string_view delimiterText) {
  if (delimiterText.empty()) throw Failure("No delimiter given");
  const std::size_t length = ValidSequenceLength(delimiterText);
  return delimiterText.substr(0, length == 0 ? 1 : length);
}

}  // namespace varkello
