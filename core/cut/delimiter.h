// Which bytes of the delimiter field cut the text.
#pragma once

#include <string_view>

namespace varkello {

// The first character of the delimiter text: a whole multi-byte UTF-8 sequence when the text starts
// with a valid one, otherwise its first byte. Fails with "No delimiter given" on an empty text.
std::string_view FirstCharacter(std::string_view delimiterText);

}  // namespace varkello
