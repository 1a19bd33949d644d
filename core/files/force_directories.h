// Creating a directory together with every missing directory above it.
#pragma once

#include <string>

#include "core/base/file_descriptor.h"

namespace varkello {

// Creates dir and its missing parents, parents first, as `mkdir -p` does: a run of slashes is one
// separator and a backslash is an ordinary byte of a name. Gives true when dir exists as a
// directory afterwards (also when it already did), false when a step could not be created.
// Fails with "Cannot create empty directory" on an empty dir.
bool ForceDirectories(const std::string& dir);

// The same, giving 0 when dir exists as a directory afterwards and otherwise the error number of
// the step that failed (ENOTDIR where something that is not a directory is in the way).
int MakeDirectories(const std::string& dir);

// The directory the files of a run land in, opened once so that each file is named relative to
// it: for reading (which its lock needs) or, where it may be entered but not read (a drop box),
// as a path only. Not open when it cannot be opened at all: the files then fail by full paths.
FileDescriptor OpenDirectoryOfFiles(const std::string& dir);

// The error number MakeDirectories would give for dir, found without creating anything: 0 when
// dir exists as a directory or its missing steps could be made (the nearest existing one is a
// directory the user may write into, no step's name is taken or too long). Fails as
// MakeDirectories does on an empty dir.
int DirectoriesWouldFail(const std::string& dir);

}  // namespace varkello
