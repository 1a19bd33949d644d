// The files a run created new, and taking them back after a stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_identity.h"

namespace varkello {

// Piece file number k, which the run created (it did not exist before), and what it was.
struct CreatedFile {
  std::int64_t number;
  FileIdentity identity;
};

// Removes the created files of a run into directory with the same name start and end, each only
// while its name still leads to the very file the run created; what was replaced meanwhile, or
// moved there from elsewhere, stays. Gives back how many it removed.
std::int64_t RemoveCreatedFiles(const std::string& directory, std::string_view nameStart,
                                std::string_view nameEnd, const std::vector<CreatedFile>& files);

}  // namespace varkello
