// The information box for the program's own messages.
#pragma once

#include <string_view>

namespace varkello::ui {

// Shows text in a modal information box over the main form; returns when the box is closed.
void ShowMessage(std::string_view text);

}  // namespace varkello::ui
