// The split-and-save operation. The delimiter is checked and the pieces counted before anything
// touches the file system, so a refused delimiter leaves no directory behind.
#include "split_and_save.h"

#include <fcntl.h>

#include "delimiter.h"
#include "file_descriptor.h"
#include "force_directories.h"
#include "piece_file_paths.h"
#include "split_delimited_text.h"
#include "write_piece_file.h"

namespace varkello {

namespace {
constexpr char kQuote = '"';
}  // namespace

std::int64_t SplitAndSave(std::string_view delimiterText, std::string_view text,
                          const std::string& directory, std::string_view nameStart,
                          std::string_view nameEnd, const ProgressCallback& onProgress) {
  const std::string_view delimiter = FirstCharacter(delimiterText);
  // Counting walks every piece once before the file system is touched; the second walk below
  // writes them. Nothing but the text is held, however many pieces it has.
  const std::int64_t total = CountPieces(text, delimiter, kQuote);
  ForceDirectories(directory);  // a directory it could not make shows as the first file's failure

  // Resolving the directory once spares the kernel a path walk per file. When it cannot be opened
  // the files are named by their full paths, so the first one fails with the system's reason.
  const FileDescriptor directoryHandle =
      total == 0 ? FileDescriptor() : OpenAt(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY);
  PieceFilePaths paths(directory, nameStart, nameEnd);
  PieceReader reader(text, delimiter, kQuote);
  std::int64_t k = 0;
  while (const std::optional<std::string_view> piece = reader.Next()) {
    const std::string& path = paths.PathOf(++k);
    if (directoryHandle.IsOpen()) {
      WritePieceFileAt(directoryHandle.Get(), paths.NameInDirectory(), path, *piece);
    } else {
      WritePieceFileAt(AT_FDCWD, path.c_str(), path, *piece);
    }
    if (onProgress) onProgress(k, total);
  }
  return k;
}

}  // namespace varkello
