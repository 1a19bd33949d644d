// The split-and-save operation: read, cut and write in one pass.
#include "core/split_and_save.h"

#include "core/delimiter.h"
#include "core/force_directories.h"
#include "core/operation_defaults.h"
#include "core/piece_file_writer.h"
#include "core/stream_splitter.h"

namespace varkello {

SaveResult SplitAndSave(std::string_view delimiterText, TextSource& text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SaveControl& control) {
  const std::string_view delimiter = FirstCharacter(delimiterText);
  TextSource::Block block = text.Next();
  // A directory that could not be made shows as the first file's failure, with its reason.
  const int directoryError = MakeDirectories(directory);

  PieceFileWriter files(directory, nameStart, nameEnd, directoryError, control, text.File());
  StreamSplitter splitter(delimiter, kQuote, files);
  for (;; block = text.Next()) {
    if (!block.bytes.empty()) {  // empty: the end, or a signal broke a wait for input
      files.AddBytesRead(block.bytes.size());
      if (!splitter.Feed(block.bytes)) return {files.FilesWritten(), true, {}};
      files.ReportProgress();
    }
    if (block.end) {
      const bool finished = splitter.Finish();
      return {files.FilesWritten(), !finished, {}};
    }
    // A stop reads no further: a pipe or a terminal may make it wait for ever, and a piece that
    // never ends would be written for ever. What a piece left unfinished has written is no file
    // of it. Asked before every read, since the stop may have come while the job was busy.
    if (files.StopRequested()) {
      if (splitter.InPiece()) files.AbandonPiece();
      return {files.FilesWritten(), true, files.RemovedFile()};
    }
  }
}

SaveResult SplitAndSave(std::string_view delimiterText, std::string_view text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SaveControl& control) {
  TextInMemory source(text);
  return SplitAndSave(delimiterText, source, directory, nameStart, nameEnd, control);
}

}  // namespace varkello
