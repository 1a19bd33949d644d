// The core's front door: a run prepared once from what the fields or the options say, which then
// counts, plans and saves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/piece_sink.h"
#include "core/cut/prepared_cut.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/split_rules.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/run/split_plan.h"
#include "core/shape/piece_cutter.h"
#include "core/text/decoded_text.h"
#include "core/text/decompressed_text.h"
#include "core/text/file_text.h"
#include "core/text/text_source.h"

namespace varkello {

// What the five fields (or the options) say of a run: the delimiter field's text, the directory,
// the name start and end, and the rules.
struct RunRequest {
  std::string delimiter;
  std::string directory;
  std::string nameStart, nameEnd;
  SplitRules rules;

  bool operator==(const RunRequest&) const = default;
};

// Where the text of a run comes from: a file, or standard input as "-", in its encoding.
struct TextOrigin {
  std::string path;
  std::string encoding = {};  // empty: UTF-8, or what a byte-order mark says
  // Waits for a pipe or a terminal to have input (FileText::WaitForInput); none: reads block.
  FileText::WaitForInput waitForInput = {};
  // Once set, the next block read fails with TextStopped: a forecast that is no longer wanted.
  const std::atomic<bool>* stop = nullptr;
};

// A text opened as a run reads it: the file, stoppable when asked, decoded into UTF-8.
class OpenedText final : public TextSource {
 public:
  OpenedText(const TextOrigin& origin, Utf8Mark mark);
  OpenedText(const OpenedText&) = delete;
  OpenedText& operator=(const OpenedText&) = delete;

  Block Next() override { return decoded_.Next(); }
  std::optional<FileIdentity> File() const override { return decoded_.File(); }
  bool Rewind() override { return decoded_.Rewind(); }
  const std::atomic<bool>* Stop() const override { return decoded_.Stop(); }
  std::optional<std::uint64_t> Consumed() const override { return file_.Consumed(); }
  TextEncoding Encoding() const override { return decoded_.Encoding(); }
  // The name messages give it, and its size in bytes when it is a regular file.
  const std::string& Name() const { return file_.Name(); }
  std::optional<std::uint64_t> Size() const { return file_.Size(); }

 private:
  FileText file_;
  std::optional<StoppableText> stoppable_;
  DecompressedText decompressed_;  // gzip, zstd, xz and bzip2 read as they are
  DecodedText decoded_;
};

// The pieces of a text counted as a run would write them.
struct PieceCount {
  std::int64_t files = 0;
  // Pieces that a quote at their start protected: they ended at the closing quote, without it.
  std::int64_t quotedPieces = 0;
};

// A run whose rules were checked once: the cut prepared (a pattern compiled once), the names'
// template parsed. It holds no text; each call reads the text it is given.
class PreparedRun {
 public:
  // Fails with RuleConflict for rules that do not go together, and with the rule's own message
  // for a delimiter, a pattern or a names' template that is refused: before anything is read.
  explicit PreparedRun(RunRequest request);

  const RunRequest& Request() const { return request_; }
  const SplitRules& Rules() const { return request_.rules; }
  const NameTemplate& Names() const { return names_; }
  // The cut at a delimiter (one file per key cuts at one).
  const Cut& DelimiterCut() const { return *cut_.delimiter; }
  // The key pattern of one file per key, compiled once; copies share it.
  const std::optional<LinePattern>& KeyPattern() const { return keyPattern_; }

  // The text at origin, read as this run reads it (what becomes of a UTF-8 byte-order mark
  // follows the rules). Fails with "cannot read "<name>": <reason>", "unknown encoding: …".
  std::unique_ptr<OpenedText> OpenText(const TextOrigin& origin) const;

  // Counts the files a run of the text writes, reading it to its end; a stop of the text
  // (TextSource::Stop) ends it between two lines with TextStopped.
  PieceCount Count(TextSource& text) const;
  PieceCount Count(std::string_view text) const;

  // One file per key: the keys of the text in the order they first appear, with their records.
  std::vector<SplitPlan::KeyCount> KeysOf(TextSource& text) const;

  // The plan: the writer's own pass over the text with the folder only looked into (see
  // NumberedPieceFiles), so it fails where and as the run would before its first write, and
  // creates, writes and locks nothing. onCounted, when given, hears the count first, as the run's
  // does (SaveControl::onCounted): what it raises, the plan fails with.
  SplitPlan Plan(TextSource& text,
                 const std::function<void(std::int64_t files)>& onCounted = {}) const;
  SplitPlan Plan(std::string_view text) const;

  // Cuts the text and writes every piece to its file: see SplitAndSave.
  SaveResult Save(TextSource& text, const SaveControl& control = {}) const;
  SaveResult Save(std::string_view text, const SaveControl& control = {}) const;

  // The pipeline of one pass over a text, by these rules, into sink.
  std::unique_ptr<PieceCutter> Cutter(PieceSink& sink, std::function<void()> onOversized = {},
                                      const std::atomic<bool>* stop = nullptr) const;

 private:
  RunRequest request_;
  PreparedCut cut_;
  std::optional<LinePattern> keyPattern_;
  NameTemplate names_;
};

}  // namespace varkello
