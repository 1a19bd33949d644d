// The files a run created new, and taking them back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/file_identity.h"

namespace varkello {

// A piece file the run created (it did not exist before) and completed, by its path, and as the
// run left it.
struct CreatedFile {
  std::string path;
  FileStamp stamp;
};

// What taking back did.
struct TakenBack {
  std::int64_t removed = 0;
  // Still there, but no longer as the run left them (changed, or made anew): they stay.
  std::int64_t changed = 0;
  // When another run or program held a folder of the files: what a run is told then. The files
  // of that folder stayed, and may be taken back later.
  std::string heldBy;
  // How many of the files, from the first on, were dealt with: all of them, unless goOn stopped
  // it or a folder was held. The rest stay as they were.
  std::size_t examined = 0;
};

// Removes the created files of a run, each only while its path leads to the very file the run
// left, unchanged: what was changed, replaced or moved there meanwhile stays. The folder of the
// files is locked meanwhile as a run locks it, so that no run writes into it while files are
// taken out; when another run or program holds it, its files stay and heldBy says so. goOn, when
// given, hears how many files were dealt with after each, and ends the taking back by false.
TakenBack RemoveCreatedFiles(const std::vector<CreatedFile>& files,
                             const std::function<bool(std::size_t examined)>& goOn = {});

}  // namespace varkello
