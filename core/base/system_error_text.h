// The operating system's English text for an error number.
#pragma once

#include <string>

namespace varkello {

// "Permission denied" for EACCES and so on; independent of the user's locale, so messages read
// the same in the German desktop the window runs in.
std::string SystemErrorText(int errorNumber);

}  // namespace varkello
