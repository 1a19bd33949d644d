// The files of some of a keyed run's keys, written on a thread of their own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/file_descriptor.h"
#include "core/base/file_identity.h"
#include "core/base/temporary_file.h"
#include "core/files/compress/file_compressor.h"
#include "core/files/file_encoding.h"
#include "core/rules/split_rules.h"
#include "core/run/key_file_maker.h"
#include "core/run/save_control.h"
#include "core/shape/keyed_batch.h"

namespace varkello {

// A lane takes the commands of the thread that places the records (a key's file begun, records
// and bytes for it) and runs them on its own thread in the order they came, so that a run writes
// a few files at once while it reads on. Each key's records are gathered and written in large
// parts, in at most pendingBound bytes for the lane's keys together; at most mostOpen of its
// files are open at once, the least recently written closed and opened again to append.
//
// Where its keys outnumber the files it may have open (Defer), the commands go by key to a few
// temporary files instead, and are run from there once the text has ended (RunDeferred), a
// temporary file at a time: a second pass over the records, not one open and close per record.
//
// A file never holds part of a record after a failure or a stop: what was written of the record
// being written is taken out again, and a key whose write failed takes no more bytes, so that
// it never misses a record between two it holds. Commands are staged, and handed to the thread
// by Send.
//
// Keys are named by slot, a number of the lane's own for each (the run's key number divided by
// the number of lanes, say).
class KeyFileLane {
 public:
  // Where the lane's files are: folder (a descriptor, or AT_FDCWD where names are paths) and
  // what shows it before a name, the text's own file (never written), whether the folder is
  // locked, the header that starts every file, and what makes new files ahead while the
  // lane defers (none: the lane makes them).
  struct Place {
    int folder = -1;
    std::string shown;
    std::optional<FileIdentity> textFile;
    bool folderLocked = false;
    std::string header;
    KeyFileMaker* maker = nullptr;
  };
  // lane and laneBits: which lane this is of 2 to the power of laneBits, whose keys are those
  // whose numbers end in lane's bits (see Batch).
  KeyFileLane(std::size_t lane, int laneBits, std::size_t mostOpen, std::size_t pendingBound,
              std::size_t deferredFiles, const Compression& compression,
              const FileEncoding& encoding);
  // Runs what is staged and sent, then ends the thread.
  ~KeyFileLane();
  KeyFileLane(const KeyFileLane&) = delete;
  KeyFileLane& operator=(const KeyFileLane&) = delete;

  // Before the first command.
  void PlaceFiles(Place place) { place_ = std::move(place); }
  // The slot's next file, created or replaced as name (within the folder); the one before it
  // finished first. A created file is listed, as order, among the files the run created once it
  // is finished.
  void Begin(std::size_t slot, const std::string& name, std::int64_t order);
  // Whole records of the slot's file, from a batch held until a Batch command lets it go.
  void Records(std::size_t slot, const KeyedBatch& batch, std::uint32_t first, std::uint32_t count);
  // The records of every group of a held batch whose key (keys, by group: the run's key number)
  // is this lane's go to the key's file, and the batch is let go. A group whose key is
  // kElsewhere goes by commands of its own.
  void Batch(const KeyedBatch& batch, std::shared_ptr<const std::vector<std::uint32_t>> keys);
  static constexpr std::uint32_t kElsewhere = UINT32_MAX;
  // Bytes of a record in progress, and its end.
  void RecordBytes(std::size_t slot, std::string_view bytes);
  void EndRecord(std::size_t slot);
  // From now on commands go to temporary files, every file written out and closed meanwhile;
  // a file begun from then on is made ahead by the place's maker, where it has one.
  void Defer();
  // The deferred commands run, a temporary file at a time, the files of its keys finished
  // after it; stop, when set, ends this early.
  void RunDeferred(const std::atomic<bool>* stop);
  // Every file complete. stopped: the record in progress is taken out again, and nothing is
  // raised.
  void FinishAll(bool stopped);

  // Hands the staged commands to the thread; then waits until no more than mostBytes of record
  // bytes wait in its queue.
  void Send(std::size_t mostBytes = SIZE_MAX);
  // Sends, and waits until every command has run.
  void Wait();
  // What the first failing command raised, if any.
  std::exception_ptr Failure();
  // The files created and finished so far, each with its order; and how many it created.
  std::vector<std::pair<std::int64_t, CreatedFile>> TakeCreated();
  std::int64_t FilesCreated();

 private:
  struct Command {
    enum class Kind : unsigned char {
      begin,
      records,
      batch,
      bytes,
      endRecord,
      defer,
      runDeferred,
      finishAll,
      stopAll
    };
    explicit Command(Kind what, std::size_t of = 0) : kind(what), slot(of) {}
    Kind kind;
    std::size_t slot = 0;
    const KeyedBatch* batch = nullptr;
    std::shared_ptr<const std::vector<std::uint32_t>> keys;  // of a batch's groups
    const std::atomic<bool>* stop = nullptr;
    std::uint32_t first = 0, count = 0;
    std::int64_t order = 0;
    std::string bytes;  // of a record in progress; of a file begun, its name
  };
  struct File {
    FileDescriptor file;
    std::string name;
    bool current = false;  // begun and not finished
    bool created = false;
    bool broken = false;  // a write failed: the file keeps what it has
    std::int64_t order = 0;
    std::string pending;                      // not yet written
    std::size_t pendingWhole = 0;             // of it, the bytes of whole records
    std::uint64_t written = 0;                // the file's length so far
    std::uint64_t whole = 0;                  // its length after the last whole record written
    std::list<std::size_t>::iterator recent;  // its place among the open files, when open
  };
  // A temporary file of deferred commands, and what is gathered for it.
  struct Deferred {
    std::unique_ptr<TemporaryFile> file;
    std::string buffer;
  };

  void Stage(Command command);
  void Serve();
  void Run(Command& command);
  void RunNow(Command& command);
  void DeferCommand(const Command& command);
  // The records of a batch's group, gathered for the slot's file or deferred.
  void TakeRecords(std::size_t slot, const KeyedBatch& batch, std::uint32_t first,
                   std::uint32_t count);
  void DeferRecords(std::size_t slot, const KeyedBatch& batch, std::uint32_t first,
                    std::uint32_t count);
  void DeferredHead(Deferred& deferred, std::size_t slot, Command::Kind kind, std::size_t length,
                    std::int64_t order);
  void WriteDeferred(Deferred& deferred);
  void RunDeferredFile(std::size_t d, const std::atomic<bool>* stop);
  File& FileOf(std::size_t slot);
  void BeginFile(std::size_t slot, std::string_view name, std::int64_t order);
  // The file's path as messages show it.
  std::string PathOf(const File& file) const { return place_.shown + file.name; }
  // whole: the bytes end a record.
  void Append(std::size_t slot, std::string_view bytes, bool whole);
  void EndOfRecord(std::size_t slot);
  void FinishFile(std::size_t slot);
  void StopFile(std::size_t slot);
  void Flush(std::size_t slot);
  void FlushLargest();
  std::size_t Share() const;
  int OpenFor(std::size_t slot);
  void MakeRoom();
  void Close(File& file);
  void Write(File& file, int fd, std::string_view bytes);
  void WritePart(File& file, int fd, std::string_view bytes);

  std::size_t lane_;
  int laneBits_;
  std::size_t mostOpen_;
  std::size_t pendingBound_;
  Place place_;
  std::optional<WholeStreamCompressor> compressor_;
  FileEncoding encoding_;
  std::unique_ptr<Utf8Encoder> encoder_;
  std::string encoded_;

  // The thread's own.
  std::vector<File> files_;
  std::vector<std::uint32_t> own_;  // a batch's groups that are this lane's
  std::list<std::size_t> open_;     // open files, the most recently written first
  std::vector<std::size_t> dirty_;
  std::size_t pendingTotal_ = 0;
  bool deferring_ = false;
  std::vector<Deferred> deferred_;

  std::vector<Command> staged_;  // the placing thread's
  std::size_t stagedBytes_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<Command>> queue_;
  std::vector<std::vector<Command>> spare_;  // run, for staging again
  std::size_t queuedBytes_ = 0;
  bool busy_ = false, ending_ = false;
  std::exception_ptr failure_;
  std::vector<std::pair<std::int64_t, CreatedFile>> created_;
  std::int64_t filesCreated_ = 0;
  std::thread thread_;
};

}  // namespace varkello
