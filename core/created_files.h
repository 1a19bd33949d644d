// The files a run created new, and taking them back after a stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_identity.h"

namespace varkello {

// A piece file the run created (it did not exist before), by its path, and what it was.
struct CreatedFile {
  std::string path;
  FileIdentity identity;
};

// Removes the created files of a run, each only while its path still leads to the very file the
// run created; what was replaced meanwhile, or moved there from elsewhere, stays. Gives back how
// many it removed.
std::int64_t RemoveCreatedFiles(const std::vector<CreatedFile>& files);

}  // namespace varkello
