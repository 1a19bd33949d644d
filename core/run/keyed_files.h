// The files of a run with one file per key: written in bounded memory and with a bounded number
// of open files, however many keys the text holds.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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
#include "core/run/save_control.h"
#include "core/run/save_result.h"
#include "core/shape/keyed_slices.h"

namespace varkello {

// Each key's records go to its file, in the order of the text, the header first in every file;
// with caps (pieces or bytes a file) a key gets as many files as its records need, numbered
// within the key. Files are named by a template of {key} and {n}: a key made safe as a title is
// ("_" for the empty key), and two keys that come out as one name told apart by "-2", "-3", … in
// the order they first appear.
//
// Records are gathered per key and written in large parts, in at most kPending bytes together;
// at most as many files are open as the descriptor limit leaves room for, the least recently
// written closed and opened again to append. Where the keys outnumber the files that may be
// open, the records from then on go to a few temporary files by key first, and from there to
// their files once the text has ended: a second pass over the records, not one open and close
// per record. A file never holds part of a record after a stop or a failure: what was written of
// the record being written is taken out again.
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
  bool TakesBytes() const override { return pass_ == Pass::write; }

  // The text has ended: every record goes to its file, and every file is closed.
  void Finish();
  // A stop or a failure: the records gathered go to their files, the record in progress does
  // not, and every file is closed; what a failing write left of a record is taken out again.
  // Nothing raised.
  void FinishAtStop();

  // count bytes more of the text were read; ofFile, where the text knows it, is how far into
  // its file (a compressed one, say) that is, which the progress tells instead.
  void AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile = std::nullopt);
  SaveResult Result(bool stopped) const;

  // A key as the plan tells it: its text, its records and its files.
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
  const std::unordered_set<std::string>& Names() const { return usedNames_; }

  // Bytes gathered in memory before the largest parts are written.
  static constexpr std::size_t kPending = std::size_t{8} << 20;

 private:
  struct Key {
    std::string text;  // the key as the records hold it
    std::string base;  // as names hold it: safe, and apart from other keys'
    std::int64_t records = 0;
    std::int64_t files = 0;        // begun so far
    std::int64_t inFile = 0;       // records in the current file
    std::uint64_t fileBytes = 0;   // bytes of the current file, header included
    std::string path, name;        // of the current file: shown, and within the directory
    bool created = false;          // the current file did not exist before
    bool finished = false;         // the current file is complete and closed
    std::string pending;           // not yet written
    std::size_t pendingWhole = 0;  // of it, the bytes of whole records
    std::uint64_t written = 0;     // the current file's length so far
    std::uint64_t whole = 0;       // its length after the last whole record written
    std::uint64_t plainWritten = 0;  // the bytes written to it before compression
    FileDescriptor file;
    std::list<std::size_t>::iterator recent;  // its place among the open files, when open
  };

  std::size_t KeyIndex(std::string_view key);
  std::string BaseFor(std::string_view key);
  // Placing records: the same whether straight from the text or from a temporary file.
  void Place(std::size_t k, std::uint64_t size);
  void PlaceBytes(std::size_t k, std::string_view bytes);
  void EndPlace(std::size_t k);
  void StartFile(Key& key);
  void FinishFile(Key& key);
  void Flush(Key& key);
  // Writes bytes to the key's file open at fd; a failure takes out what was written of a record.
  void Write(Key& key, int fd, std::string_view bytes);
  // Writes a part of the key's file: encoded, with the mark where it starts the file, and
  // compressed, as the output says.
  void WritePart(Key& key, int fd, std::string_view bytes);
  void FlushLargest();
  // The room a key's gathered bytes may keep: its share of kPending.
  std::size_t Share() const;
  int OpenFor(Key& key);
  void Close(Key& key);
  void OpenAndLockDirectory(const std::string& firstName);
  // Where the keys outnumber the open files allowed: records go by key to temporary files.
  void Spill(std::size_t k, bool last);
  void SpillBucket(std::size_t b);
  void PlaceSpilled();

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
  // Where files are compressed: each part written is a whole stream (see Flush).
  std::optional<WholeStreamCompressor> compressor_;
  // Where files are written in another encoding: one encoder for all (the encodings iconv
  // writes keep no state between whole characters).
  FileEncoding encoding_;
  std::unique_ptr<Utf8Encoder> encoder_;
  std::string encoded_;
  // Keys by their hash, open addressing: a lookup a record is the run's hottest step.
  // A key's first bytes are kept in its slot, so that a short key is told without a look at
  // its Key.
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t key = UINT32_MAX;  // UINT32_MAX: empty
    std::uint32_t length = 0;
    char start[16] = {};
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  std::unordered_set<std::string> usedBases_, usedNames_;
  std::size_t current_ = 0;  // the key of the record in progress

  FileDescriptor directory_fd_;
  bool directoryOpened_ = false;
  std::optional<FolderLock> folderLock_;
  std::optional<FolderLock::Unlocked> unlockable_;
  std::optional<LookedIntoFolder> folder_;
  bool folderLocked_ = false;
  bool folderChecked_ = false;

  std::size_t pendingTotal_ = 0;
  std::vector<std::size_t> dirty_;  // keys with pending bytes
  std::list<std::size_t> open_;     // open files, the most recently written first
  std::size_t mostOpen_;

  bool spilling_ = false;
  struct Bucket {
    std::unique_ptr<TemporaryFile> file;
    std::string buffer;
  };
  std::vector<Bucket> buckets_;
  std::string spillRecord_;  // the record in progress, while it goes to a temporary file
  std::uint64_t spillSize_ = 0;
  bool spillFirst_ = false;

  SaveProgress progress_;
  std::int64_t filesCreated_ = 0;
  std::string firstPath_, lastPath_;
};

}  // namespace varkello
