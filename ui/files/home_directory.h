// "~" in the directory field, as file choosers understand it.
#pragma once

#include <string>
#include <string_view>

namespace varkello::ui {

// directory with a leading "~" (alone, or before "/") replaced by home; "~user" and a "~"
// anywhere else stay as typed, so no directory named "~" appears by surprise.
std::string ExpandHomeDirectory(std::string_view directory, std::string_view home);

}  // namespace varkello::ui
