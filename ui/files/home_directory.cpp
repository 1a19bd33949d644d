// Home directory expansion for the directory field.
#include "ui/files/home_directory.h"

namespace varkello::ui {

std::string ExpandHomeDirectory(std::string_view directory, std::string_view home) {
  if (directory == "~" || directory.starts_with("~/")) {
    return std::string(home).append(directory.substr(1));
  }
  return std::string(directory);
}

}  // namespace varkello::ui
