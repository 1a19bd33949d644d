// The split-and-save operation: read, cut and write in one pass.
#include "core/split_and_save.h"

#include "core/delimiter.h"
#include "core/force_directories.h"
#include "core/operation_defaults.h"
#include "core/piece_file_writer.h"
#include "core/stream_splitter.h"

namespace varkello {

namespace {}  // namespace

SaveResult SplitAndSave(std::string_view delimiterText, TextSource& text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SaveControl& control) {
  const std::string_view delimiter = FirstCharacter(delimiterText);
  TextSource::Block block = text.Next();
  // A directory that could not be made shows as the first file's failure, with its reason.
  const int directoryError = MakeDirectories(directory);

  PieceFileWriter files(directory, nameStart, nameEnd, directoryError, control);
  StreamSplitter splitter(delimiter, kQuote, files);
  for (;; block = text.Next()) {
    if (block.end) {
      const bool finished = splitter.Finish();
      return {files.FilesWritten(), !finished};
    }
    if (!block.bytes.empty()) {  // empty: a signal broke a wait for input
      files.AddBytesRead(block.bytes.size());
      if (!splitter.Feed(block.bytes)) return {files.FilesWritten(), true};
      files.ReportProgress();
    }
    // Between pieces a stop need not wait for more text; in a piece, the rest of it is read so
    // that its file is complete. Asked before every wait, since the stop may have come while the
    // job was busy rather than waiting.
    if (files.StopRequested() && !splitter.InPiece()) return {files.FilesWritten(), true};
  }
}

SaveResult SplitAndSave(std::string_view delimiterText, std::string_view text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SaveControl& control) {
  TextInMemory source(text);
  return SplitAndSave(delimiterText, source, directory, nameStart, nameEnd, control);
}

}  // namespace varkello
