// The directory field's text for a file or folder that was dropped or chosen.
#pragma once

#include <gio/gio.h>

#include <string>

namespace varkello::ui {

struct FolderForField {
  std::string path;     // the folder's local path, UTF-8
  std::string refusal;  // empty, or why the location cannot go into the field
};

// A folder gives its own path, anything else the folder that holds it. Locations without a local
// path (an sftp:// address) and paths that are not UTF-8 are refused: the field holds a path that
// the program itself opens.
FolderForField LocalFolderOf(GFile* location);

}  // namespace varkello::ui
