// The files of a run with one file per key: written in bounded memory and with a bounded number
// of open files, however many keys the text holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/file_descriptor.h"
#include "core/base/file_identity.h"
#include "core/base/temporary_file.h"
#include "core/files/compress/file_compressor.h"
#include "core/files/file_encoding.h"
#include "core/files/folder_lock.h"
#include "core/files/looked_into_folder.h"
#include "core/files/piece_file_paths.h"
#include "core/rules/split_rules.h"
#include "core/run/key_file_lane.h"
#include "core/run/key_file_maker.h"
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/shape/key_hash.h"
#include "core/shape/key_table.h"
#include "core/shape/keyed_batch.h"
#include "core/shape/keyed_slices.h"

namespace varkello {

// Each key's records go to its file, in the order of the text, the header first in every file;
// with caps (pieces or bytes a file) a key gets as many files as its records need, numbered
// within the key. Files are named by a template of {key} and {n}: a key made safe as a title is
// ("_" for the empty key), and two keys that come out as one name told apart by "-2", "-3", … in
// the order they first appear.
//
// Records are placed here, on the thread that reads the text, a batch at a time: each key found
// (most by the worker that grouped the batch, in a copy of the run's keys), its files named,
// begun and counted in the order of the text. Their bytes are written by a few lanes
// (KeyFileLane), each key's always by the same one, each lane on a thread of its own, with at
// most kPending bytes gathered and at most as many files open as the descriptor limit leaves room
// for, over all lanes together. Where the keys outnumber the files that may be open, the lanes
// put the records from then on by key into a few temporary files, and write them to their files
// from there once the text has ended: a second pass over the records, not one open and close per
// record; their new files are made meanwhile (KeyFileMaker). A file never holds part of a record
// after a stop or a failure: what was written of the record being written is taken out again.
//
// With Pass::look nothing is made or written: each file is named, checked and counted as the
// writer would open it (the plan).
class KeyedFiles final : public KeyedSink {
 public:
  // count: the files named and counted only, the folder not looked into.
  enum class Pass { write, look, count };
  KeyedFiles(const std::string& directory, NameTemplate names, const SplitRules& rules,
             int directoryError, const SaveControl& control, std::optional<FileIdentity> textFile,
             int digits, Pass pass, const FileEncoding& encoding = {});
  ~KeyedFiles() override;

  void Header(std::string_view header) override;
  bool BeginRecord(std::string_view key, std::uint64_t size) override;
  void RecordBytes(std::string_view bytes) override;
  void EndRecord() override;
  bool Records(const KeyedBatch& batch) override;
  bool Stopped() const override { return control_.StopRequested(); }
  bool TakesBytes() const override { return pass_ == Pass::write; }
  std::shared_ptr<const KeyTable> KnownKeys() const override { return known_; }

  // The text has ended: every record goes to its file, and every file is closed; a failure of
  // any write is raised here at the latest.
  void Finish();
  // A stop or a failure: the records placed go to their files, the record in progress does
  // not, and every file is closed; what a failing write left of a record is taken out again.
  // Nothing raised.
  void FinishAtStop();

  // count bytes more of the text were read; ofFile, where the text knows it, is how far into
  // its file (a compressed one, say) that is, which the progress tells instead.
  void AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile = std::nullopt);
  SaveResult Result(bool stopped) const;

  // A key as the plan tells it: its text, its records and its files. After a count or a look;
  // a write without caps counts no records.
  struct KeyCount {
    std::string key;
    std::int64_t records = 0;
    std::int64_t files = 0;
  };
  std::vector<KeyCount> Keys() const;
  const std::string& FirstPath() const { return firstPath_; }
  const std::string& LastPath() const { return lastPath_; }
  const std::optional<FolderLock::Unlocked>& Unlockable() const { return unlockable_; }
  const std::optional<LookedIntoFolder>& Folder() const { return folder_; }
  // Whether the run writes a file of name (within the directory).
  bool Writes(const std::string& name) const {
    return usedNames_.Find(name, KeyHash(name)) != KeyTable::kNone;
  }

  // Bytes gathered in memory before the largest parts are written, over all lanes.
  static constexpr std::size_t kPending = std::size_t{8} << 20;

 private:
  // What placing a record looks at, kept small: with many keys, their table lies beyond the
  // caches.
  struct Key {
    std::int64_t records = 0;
    std::int64_t files = 0;       // begun so far
    std::int64_t inFile = 0;      // records in the current file
    std::uint64_t fileBytes = 0;  // bytes of the current file, header included
    bool created = false;         // the current file did not exist before
  };
  struct KeyText {
    std::string text;  // the key as the records hold it
    std::string base;  // as names hold it: safe, and apart from other keys'
  };

  std::size_t KeyIndex(std::string_view key, std::uint64_t hash);
  // The workers' copy of the keys made anew, where enough keys came since the last.
  void ShareKeys();
  std::string BaseFor(std::string_view key);
  // Whether a record of size would not go into the key's current file.
  bool Full(const Key& key, std::uint64_t size) const;
  // Places a record, a new file begun where it needs one.
  void Place(std::size_t k, std::uint64_t size);
  // Places the first of records, and as many after it as go into the same file: how many.
  std::uint32_t PlaceMany(std::size_t k, std::span<const KeyedBatch::Record> records);
  void StartFile(std::size_t k);
  void OpenAndLockDirectory(const std::string& firstName);
  KeyFileLane& LaneOf(std::size_t k) { return *lanes_[k & ((std::size_t{1} << laneBits_) - 1)]; }
  std::size_t SlotOf(std::size_t k) const { return k >> laneBits_; }
  void SendAll();
  // Raises what a lane's write raised, if any.
  void RaiseLaneFailure();
  // Waits for every lane; the files they finished go to the list of created files, in the order
  // they were begun.
  void WaitForLanes();
  const std::string& directory_;
  NameTemplate names_;
  bool numbered_;  // the template has {n}: a key's files are numbered
  std::int64_t firstNumber_;
  int digits_;
  std::int64_t piecesPerFile_;
  std::uint64_t bytesPerFile_;
  int directoryError_;
  const SaveControl& control_;
  std::optional<FileIdentity> textFile_;
  Pass pass_;

  std::string header_;
  std::vector<Key> keys_;
  std::vector<KeyText> keyTexts_;
  KeyTable table_;
  // A copy of it for the workers, who find a batch's keys there (KnownKeys); made anew as keys
  // come, while it stays small.
  std::shared_ptr<const KeyTable> known_;
  // The names of the keys' files and their keys' parts of them, each once, told apart.
  KeyTable usedBases_, usedNames_;
  std::size_t current_ = 0;  // the key of the record in progress
  std::string name_, path_;  // of the file begun last: within the directory, and shown
  // A batch's groups placed record by record, and their keys.
  std::vector<std::pair<std::size_t, std::size_t>> placeApart_;

  FileDescriptor directory_fd_;
  bool directoryOpened_ = false;
  std::optional<FolderLock> folderLock_;
  std::optional<FolderLock::Unlocked> unlockable_;
  std::optional<LookedIntoFolder> folder_;
  bool folderLocked_ = false;
  bool folderChecked_ = false;

  // Once the lanes defer, it makes their new files while the text is read; it outlives them.
  std::unique_ptr<KeyFileMaker> maker_;
  // The lanes; once the keys outnumber the files they may have open together, they defer.
  std::vector<std::unique_ptr<KeyFileLane>> lanes_;
  int laneBits_ = 0;  // lanes_ holds 2 to the power of this
  std::size_t deferAt_ = 0;
  bool deferring_ = false;
  std::int64_t begun_ = 0;     // files begun so far: their order among the created ones
  bool currentSized_ = false;  // the record in progress came with its size

  SaveProgress progress_;
  std::int64_t filesCreated_ = 0;
  std::string firstPath_, lastPath_;
};

}  // namespace varkello
