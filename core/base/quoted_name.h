// A file name (or any text a user gave) as messages quote it.
#pragma once

#include <string>
#include <string_view>

namespace varkello {

// name between double quotes, each control character written as an escape (\t, \n, \r, or \xHH
// for the others, DEL too), so that a name holding ESC cannot reach a terminal raw and a line
// break in a name does not break the message. Every other byte stays as it is.
std::string QuotedName(std::string_view name);

}  // namespace varkello
