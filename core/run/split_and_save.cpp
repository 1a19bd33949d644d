// The split-and-save operation: read, cut and write in one pass, after a counting pass when the
// names need the count.
#include "core/run/split_and_save.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/quoted_name.h"
#include "core/base/temporary_file.h"
#include "core/files/force_directories.h"
#include "core/files/piece_file_paths.h"
#include "core/files/write_piece_file.h"
#include "core/run/keyed_files.h"
#include "core/run/numbered_piece_files.h"
#include "core/run/prepared_run.h"
#include "core/run/run_pass.h"
#include "core/shape/keyed_slices.h"
#include "core/shape/piece_cutter.h"
#include "core/shape/record_key.h"

namespace varkello {
namespace {

// The text kept in a temporary file, read back for the writing pass.
class SpooledText final : public TextSource {
 public:
  explicit SpooledText(std::unique_ptr<TemporaryFile> file) : file_(std::move(file)) {}
  Block Next() override {
    const std::string_view bytes = file_->ReadNext();
    return {bytes, bytes.empty()};
  }
  bool Rewind() override {
    file_->ReadFromStart();
    return true;
  }

 private:
  std::unique_ptr<TemporaryFile> file_;
};

// The text as long as it was when counted: a file that grew since (a log being written) gives
// no more than the count saw, and one that shrank fails rather than give fewer files than told.
class CountedText final : public TextSource {
 public:
  CountedText(TextSource& text, std::uint64_t length)
      : text_(text), length_(length), left_(length) {}
  Block Next() override {
    if (left_ == 0) return {{}, true};
    Block block = text_.Next();
    if (block.bytes.size() >= left_) {
      block.bytes = block.bytes.substr(0, left_);
      block.end = true;
    } else if (block.end) {
      throw Failure("The text became shorter while it was split");
    }
    left_ -= block.bytes.size();
    return block;
  }
  std::optional<FileIdentity> File() const override { return text_.File(); }
  std::optional<std::uint64_t> Consumed() const override { return text_.Consumed(); }
  bool Rewind() override {
    left_ = length_;
    return text_.Rewind();
  }

 private:
  TextSource& text_;
  std::uint64_t length_;
  std::uint64_t left_;
};

SaveResult StoppedBeforeAnyText() {
  SaveResult stopped;
  stopped.stopped = true;
  return stopped;
}

// Counts the files the run will write. A text that cannot be read again is copied meanwhile to
// a temporary file, which `again` then reads; otherwise the text is rewound, and `again` reads it
// as long as it was counted. Nothing when a stop
// was asked for first.
std::optional<std::int64_t> CountFirst(PieceCutter& cutter,
                                       const std::function<std::int64_t()>& counted,
                                       TextSource& text, const SaveControl& control,
                                       std::unique_ptr<TextSource>& again,
                                       std::uint64_t* textLength = nullptr) {
  std::uint64_t length = 0;
  std::unique_ptr<TemporaryFile> copy;
  if (!text.Rewind()) copy = std::make_unique<TemporaryFile>();
  for (;;) {
    const TextSource::Block block = text.Next();
    cutter.Feed(block.bytes);
    length += block.bytes.size();
    if (copy) copy->Append(block.bytes);
    if (control.StopRequested()) return std::nullopt;
    if (block.end) break;
  }
  cutter.Finish();
  if (textLength != nullptr) *textLength = length;
  if (copy) {
    again = std::make_unique<SpooledText>(std::move(copy));
  } else {
    text.Rewind();
    again = std::make_unique<CountedText>(text, length);
  }
  return counted();
}

// The first block of the text with bytes in it, or its end. A stop before any of the text came
// makes nothing, not even the directory: false.
bool FirstBlock(TextSource& source, const SaveControl& control, TextSource::Block& block) {
  block = source.Next();
  while (block.bytes.empty() && !block.end) {  // a signal broke the wait for input
    if (control.StopRequested()) return false;
    block = source.Next();
  }
  return true;
}

// The writing pass, from the first block on. A stop asked for before the run ends ends it as
// stopped, also one that came as the text ended: every piece whose end was read is whole.
SaveResult WriteAllPieces(TextSource::Block block, TextSource& source, PieceCutter& cutter,
                          NumberedPieceFiles& files) {
  for (;; block = source.Next()) {
    if (!block.bytes.empty()) {  // empty: the end, or a signal broke a wait for input
      files.AddBytesRead(block.bytes.size(), source.Consumed());
      if (!cutter.Feed(block.bytes)) {
        if (cutter.InPiece()) files.AbandonPiece();  // stopped between two lines of a piece
        return files.Result(true);
      }
      files.ReportProgress();
    }
    if (block.end) {
      const bool finished = cutter.Finish();
      if (!finished && cutter.InPiece()) files.AbandonPiece();
      return files.Result(!finished || files.StopRequested());
    }
    // A stop reads no further: a pipe or a terminal may make it wait for ever, and a piece that
    // never ends would be written for ever. What a piece left unfinished has written is no file
    // of it. Asked before every read, since the stop may have come while the job was busy.
    if (files.StopRequested()) {
      if (cutter.InPiece()) {
        files.AbandonPiece();
      } else {
        cutter.CompleteAtStop();
      }
      return files.Result(true);
    }
  }
}

// A run's failure, telling the unfinished file it removed, if any.
[[noreturn]] void ThrowTellingRemoved(const Failure& failure, const SaveResult& result) {
  if (result.removedFile.empty()) throw RunFailure(failure, result);
  throw RunFailure(Failure(std::string(failure.what()) + "; removed the unfinished " +
                               QuotedName(result.removedFile),
                           failure.Detail()),
                   result);
}

}  // namespace

SaveResult KeyedRunPass(const PreparedRun& run, TextSource& text, const SaveControl& control,
                        KeyedFiles::Pass pass, const std::function<void(const KeyedFiles&)>& looked) {
  const RunRequest& request = run.Request();
  const SplitRules& rules = run.Rules();
  const bool header = rules.chunks && rules.chunks->header;
  const bool csv = rules.quotes == QuoteRule::Csv;
  const std::int64_t turns = rules.chunks ? rules.chunks->roundRobin : 0;
  const std::int64_t parts = rules.chunks ? rules.chunks->equalFiles : 0;
  std::unique_ptr<TextSource> again;  // the text for the writing pass, after a count
  int digits = PaddedDigits(rules, 0);
  std::uint64_t length = 0;
  if (parts > 0) {
    // Equal parts need the text's length first: it is read through once, a pipe kept in a
    // temporary file meanwhile.
    PieceCounter nothing;
    const std::unique_ptr<PieceCutter> measuring = run.Cutter(nothing, {}, control.stopRequested);
    if (!CountFirst(*measuring, [] { return std::int64_t{0}; }, text, control, again, &length)) {
      return StoppedBeforeAnyText();
    }
  }
  if (rules.NeedsCountFirst() || control.onCounted) {
    std::optional<std::int64_t> files = control.knownFiles;
    if (!files && parts > 0) {
      // The parts counted as the run will deal them out, over the text read again.
      const SaveControl quiet;
      KeyedFiles counter(request.directory, run.Names(), rules, 0, quiet, std::nullopt, 0,
                         KeyedFiles::Pass::count);
      RecordKey key(KeyRule{}, csv, std::nullopt);
      KeyedSlices slices(key, header, rules.skipEmpty, run.DelimiterCut(), counter);
      slices.InParts(parts, length, rules.firstNumber, 0);
      const std::unique_ptr<PieceCutter> counting = run.Cutter(slices, {}, control.stopRequested);
      for (;;) {
        const TextSource::Block block = again->Next();
        counting->Feed(block.bytes);
        if (control.StopRequested()) return StoppedBeforeAnyText();
        if (block.end) break;
      }
      counting->Finish();
      if (!slices.Flush()) return StoppedBeforeAnyText();
      if (!again->Rewind()) throw Failure("The text could not be read again");
      files = counter.Result(false).filesWritten;
      digits = PaddedDigits(rules, *files);
    } else if (!files) {
      const SaveControl quiet;
      KeyedFiles counter(request.directory, run.Names(), rules, 0, quiet, std::nullopt, 0,
                         KeyedFiles::Pass::count);
      RecordKey key(rules.keys.value_or(KeyRule{}), csv, run.KeyPattern());
      KeyedSlices slices(key, header, rules.skipEmpty, run.DelimiterCut(), counter);
      if (turns > 0) slices.InTurn(turns, rules.firstNumber, 0);
      const std::unique_ptr<PieceCutter> counting = run.Cutter(slices, {}, control.stopRequested);
      files = CountFirst(
          *counting,
          [&counter, &slices] {
            static_cast<void>(slices.Flush());
            return counter.Result(false).filesWritten;
          },
          text, control, again);
      if (!files) return StoppedBeforeAnyText();
      // The widest number within a key is that of the key with the most files; files in turn
      // are numbered as many as there are.
      std::int64_t most = 0;
      for (const KeyedFiles::KeyCount& each : counter.Keys()) most = std::max(most, each.files);
      digits = PaddedDigits(rules, turns > 0 ? *files : most);
    } else {
      digits = PaddedDigits(rules, *files);
    }
    if (control.onCounted) control.onCounted(*files);
  }
  TextSource& source = again ? *again : text;
  TextSource::Block block;
  if (!FirstBlock(source, control, block)) return StoppedBeforeAnyText();
  // The writer makes the directory with its first file.
  const int directoryError =
      pass == KeyedFiles::Pass::look ? DirectoriesWouldFail(request.directory) : 0;
  KeyedFiles files(request.directory, run.Names(), rules, directoryError, control, text.File(),
                   digits, pass, FileEncodingFor(rules.outputEncoding, text.Encoding()));
  RecordKey key(rules.keys.value_or(KeyRule{}), csv, run.KeyPattern());
  KeyedSlices slices(key, header, rules.skipEmpty, run.DelimiterCut(), files);
  if (turns > 0) slices.InTurn(turns, rules.firstNumber, digits);
  if (parts > 0) slices.InParts(parts, length, rules.firstNumber, digits);
  const std::unique_ptr<PieceCutter> cutter = run.Cutter(slices, {}, control.stopRequested);
  // A stop: the records read before it still go to their files, the one in progress does not.
  const auto stopHere = [&files, &slices] {
    try {
      static_cast<void>(slices.Flush());
    } catch (const Failure&) {
      // the files keep what they hold; the stop is what the run reports
    }
    files.FinishAtStop();
    return files.Result(true);
  };
  try {
    for (;; block = source.Next()) {
      if (!block.bytes.empty()) {
        files.AddBytesRead(block.bytes.size(), source.Consumed());
        if (!cutter->Feed(block.bytes)) return stopHere();
      }
      if (block.end) {
        if (!cutter->Finish() || !slices.Flush()) return stopHere();
        files.Finish();
        if (looked) looked(files);
        return files.Result(control.StopRequested());
      }
      if (control.StopRequested()) return stopHere();
    }
  } catch (const RefusedRule&) {
    files.FinishAtStop();
    throw;  // the header does not name the key's field: nothing was written
  } catch (const Failure& failure) {
    // Every file keeps the whole records it holds; the record in progress goes.
    files.FinishAtStop();
    throw RunFailure(failure, files.Result(false));
  }
}

SaveResult RunPass(const PreparedRun& run, TextSource& text, const SaveControl& control,
                   NumberedPieceFiles::Pass pass, NumberedPieceFiles::Looked* looked) {
  const bool writes = pass == NumberedPieceFiles::Pass::write;
  const RunRequest& request = run.Request();
  const SplitRules& rules = run.Rules();
  std::unique_ptr<TextSource> again;  // the text for the writing pass, after a count
  int digits = PaddedDigits(rules, 0);
  if (rules.NeedsCountFirst() || control.onCounted) {
    PieceCounter counter;
    const std::unique_ptr<PieceCutter> counting = run.Cutter(counter, {}, control.stopRequested);
    const std::optional<std::int64_t> files =
        control.knownFiles
            ? control.knownFiles
            : CountFirst(*counting, [&counter] { return counter.count; }, text, control, again);
    if (!files) return StoppedBeforeAnyText();
    if (control.onCounted) control.onCounted(*files);
    digits = PaddedDigits(rules, *files);
  }
  TextSource& source = again ? *again : text;
  TextSource::Block block;
  if (!FirstBlock(source, control, block)) return StoppedBeforeAnyText();
  // A directory that could not be made shows as the first file's failure, with its reason.
  const int directoryError =
      writes ? MakeDirectories(request.directory) : DirectoriesWouldFail(request.directory);

  NumberedPieceFiles files(
      request.directory, PieceFilePaths(request.directory, run.Names(), rules.firstNumber, digits),
      directoryError, control, text.File(),
      rules.chunks ? NumberedPieceFiles::Holds::slices : NumberedPieceFiles::Holds::pieces, pass,
      {rules.compression, FileEncodingFor(rules.outputEncoding, text.Encoding()), rules.filter,
       rules.filterJobs});
  const std::unique_ptr<PieceCutter> cutter = run.Cutter(
      files,
      [&files, &control, &rules] {
        if (!control.onWarning) return;
        control.onWarning(QuotedName(files.OpenPath()) + " holds a single piece larger than " +
                          std::to_string(rules.chunks->bytesPerFile) + " bytes a file");
      },
      control.stopRequested);
  try {
    const bool stopped = WriteAllPieces(block, source, *cutter, files).stopped;
    files.Settle();  // the end of the last compressed file, written meanwhile
    files.WaitForCommands();
    files.CheckUnchangedInUnlockedFolder();  // no success is told over another run's files
    SaveResult result = files.Result(stopped);
    result.quotedPieces = cutter->QuotedPieces();
    if (looked != nullptr) *looked = files.LookedAt();
    return result;
  } catch (const WriteStopped&) {  // a write waited and was stopped: its piece is not whole
    files.AbandonPiece();
    try {
      files.Settle();
    } catch (const PieceWriteFailure& failure) {
      ThrowTellingRemoved(failure, files.Result(false));
    }
    return files.Result(true);
  } catch (const PieceWriteFailure& failure) {
    // The file keeps what was written (the disk filled up, say), and may be taken back; a
    // compressed one goes.
    files.ListFailedPiece();
    files.SettleQuietly();
    ThrowTellingRemoved(failure, files.Result(false));
  } catch (const Failure& failure) {
    // The text could not be read on (it does not decode, a temporary file failed): the piece
    // begun cannot be finished, and no file may look whole that is not. A file of several whole
    // pieces is completed with them, as a stop completes it; what it gathered is written then.
    if (!cutter->InPiece()) {
      try {
        cutter->CompleteAtStop();
      } catch (const PieceWriteFailure&) {
        files.ListFailedPiece();
      }
      files.SettleQuietly();
      ThrowTellingRemoved(failure, files.Result(false));
    }
    files.AbandonPiece();
    files.SettleQuietly();
    ThrowTellingRemoved(failure, files.Result(false));
  }
}

SaveResult PreparedRun::Save(TextSource& text, const SaveControl& control) const {
  if (Rules().Keyed()) return KeyedRunPass(*this, text, control, KeyedFiles::Pass::write, {});
  return RunPass(*this, text, control, NumberedPieceFiles::Pass::write, nullptr);
}

SaveResult PreparedRun::Save(std::string_view text, const SaveControl& control) const {
  TextInMemory source(text);
  return Save(source, control);
}

SaveResult SplitAndSave(std::string_view delimiterText, TextSource& text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SplitRules& rules,
                        const SaveControl& control) {
  const PreparedRun run({std::string(delimiterText), directory, std::string(nameStart),
                         std::string(nameEnd), rules});
  return run.Save(text, control);
}

SaveResult SplitAndSave(std::string_view delimiterText, std::string_view text,
                        const std::string& directory, std::string_view nameStart,
                        std::string_view nameEnd, const SplitRules& rules,
                        const SaveControl& control) {
  TextInMemory source(text);
  return SplitAndSave(delimiterText, source, directory, nameStart, nameEnd, rules, control);
}

}  // namespace varkello
