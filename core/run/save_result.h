// How a split-and-save run ended.
#pragma once

#include <cstdint>
#include <string>

namespace varkello {

struct SaveResult {
  std::int64_t filesWritten = 0;  // completed piece files
  std::int64_t filesCreated = 0;  // of them, files that did not exist before; the rest replaced
  bool stopped = false;           // a stop was asked for and some of the text was left unsaved
  // After a stop: the piece file removed since its piece was unfinished; it is none of the above.
  std::string removedFile;
  // Pieces that a double quote at their start protected (QuoteRule::Start): each ended at the
  // closing quote, and lost its quotes.
  std::int64_t quotedPieces = 0;

  std::int64_t FilesReplaced() const { return filesWritten - filesCreated; }
};

}  // namespace varkello
