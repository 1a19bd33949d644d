// Dropped or chosen locations for the directory field.
#include "ui/files/folder_for_field.h"

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {
namespace {

std::string Refusal(GFile* location, std::string_view reason) {
  return "Unable to use \"" + std::string(GText(g_file_get_parse_name(location)).View()) +
         "\" as the directory: " + std::string(reason);
}

}  // namespace

FolderForField LocalFolderOf(GFile* location) {
  const GText path(g_file_get_path(location));
  if (path.View().empty()) return {{}, Refusal(location, "It has no local path")};
  if (!g_utf8_validate(path.View().data(), static_cast<gssize>(path.View().size()), nullptr)) {
    return {{}, Refusal(location, "Its path is not UTF-8, which the field cannot hold")};
  }
  if (g_file_query_file_type(location, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY) {
    return {std::string(path.View()), {}};
  }
  const GObjectPtr<GFile> parent = GObjectPtr<GFile>::Adopt(g_file_get_parent(location));
  if (!parent) return {std::string(path.View()), {}};  // "/" is a folder, but to be sure
  return {std::string(GText(g_file_get_path(parent.Get())).View()), {}};
}

}  // namespace varkello::ui
