// A directory as the user can find it again: started from a menu, a program's working directory
// is the home folder, which a relative "./ausgabe" does not tell.
#pragma once

#include <string>
#include <string_view>

namespace varkello::ui {

// path made absolute against workingDirectory (itself absolute). "." parts and repeated slashes
// go; ".." parts stay, since through a link they lead elsewhere than the text before them says.
// An absolute path is only tidied so, and an empty one stays empty (it means the root).
std::string AbsolutePath(std::string_view path, std::string_view workingDirectory);

// The program's working directory.
std::string WorkingDirectory();

}  // namespace varkello::ui
