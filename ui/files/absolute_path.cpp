// Joining a relative path to the working directory, part by part.
#include "ui/files/absolute_path.h"

#include <glib.h>

namespace varkello::ui {

std::string AbsolutePath(std::string_view path, std::string_view workingDirectory) {
  if (path.empty()) return "";
  std::string joined(path.front() == '/' ? path : std::string(workingDirectory) + "/" += path);
  std::string tidy;
  std::size_t at = 0;
  while (at < joined.size()) {
    std::size_t end = joined.find('/', at);
    if (end == std::string::npos) end = joined.size();
    const std::string_view part = std::string_view(joined).substr(at, end - at);
    if (!part.empty() && part != ".") (tidy += '/') += part;
    at = end + 1;
  }
  return tidy.empty() ? "/" : tidy;
}

std::string WorkingDirectory() {
  gchar* current = g_get_current_dir();
  std::string directory = current;
  g_free(current);
  return directory;
}

}  // namespace varkello::ui
