// Writing a lane's files on its own thread.
#include "core/run/key_file_lane.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/retry_on_interrupt.h"
#include "core/base/signals_blocked.h"
#include "core/base/system_error_text.h"
#include "core/files/write_piece_file.h"

namespace varkello {
namespace {

// Records first to first + count of a batch: one group's, or part of it, and so together.
std::string_view GroupedBytes(const KeyedBatch& batch, std::uint32_t first, std::uint32_t count) {
  const std::span<const KeyedBatch::Record> records = batch.Records().subspan(first, count);
  const std::uint32_t from = records.front().from;
  return batch.Grouped().substr(from, records.back().from + records.back().size - from);
}

// A key's gathered bytes are written once they reach this, whatever else is gathered.
constexpr std::size_t kWriteAt = std::size_t{256} << 10;
// How many times the gathering bound the pass over the deferred records may gather.
constexpr std::size_t kReplayGathering = 3;
// A temporary file's gathered commands are written once they reach this.
constexpr std::size_t kDeferAt = std::size_t{32} << 10;
// What a deferred command begins with: its kind, its slot, the length of the bytes after it,
// and a file's order.
constexpr std::size_t kDeferredHead = 1 + 4 + 4 + 8;

[[noreturn]] void FailToWriteKeyed(const std::string& path, int error) {
  throw PieceWriteFailure("Stream write error", path + ": " + SystemErrorText(error));
}

}  // namespace

KeyFileLane::KeyFileLane(std::size_t lane, int laneBits, std::size_t mostOpen,
                         std::size_t pendingBound, std::size_t deferredFiles,
                         const Compression& compression, const FileEncoding& encoding)
    : lane_(lane),
      laneBits_(laneBits),
      mostOpen_(std::max<std::size_t>(mostOpen, 1)),
      pendingBound_(pendingBound),
      encoding_(encoding),
      deferred_(std::max<std::size_t>(deferredFiles, 1)) {
  if (compression.format != Compression::Format::none) compressor_.emplace(compression);
  if (!encoding_.name.empty()) encoder_ = std::make_unique<Utf8Encoder>(encoding_.name);
  // A stop and the wake signal are for the thread that reads.
  const SignalsBlocked blocked;
  thread_ = std::thread([this] { Serve(); });
}

KeyFileLane::~KeyFileLane() {
  Send();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void KeyFileLane::Stage(Command command) {
  if (command.kind == Command::Kind::bytes) stagedBytes_ += command.bytes.size();
  staged_.push_back(std::move(command));
}

void KeyFileLane::Begin(std::size_t slot, const std::string& name, std::int64_t order) {
  Command command(Command::Kind::begin, slot);
  command.bytes = name;
  command.order = order;
  Stage(std::move(command));
}

void KeyFileLane::Records(std::size_t slot, const KeyedBatch& batch, std::uint32_t first,
                          std::uint32_t count) {
  Command command(Command::Kind::records, slot);
  command.batch = &batch;
  command.first = first;
  command.count = count;
  Stage(std::move(command));
}

void KeyFileLane::Batch(const KeyedBatch& batch,
                        std::shared_ptr<const std::vector<std::uint32_t>> keys) {
  Command command(Command::Kind::batch);
  command.batch = &batch;
  command.keys = std::move(keys);
  Stage(std::move(command));
}

void KeyFileLane::RecordBytes(std::size_t slot, std::string_view bytes) {
  Command command(Command::Kind::bytes, slot);
  command.bytes = bytes;
  Stage(std::move(command));
}

void KeyFileLane::EndRecord(std::size_t slot) { Stage(Command(Command::Kind::endRecord, slot)); }
void KeyFileLane::Defer() { Stage(Command(Command::Kind::defer)); }
void KeyFileLane::RunDeferred(const std::atomic<bool>* stop) {
  Command command(Command::Kind::runDeferred);
  command.stop = stop;
  Stage(std::move(command));
}
void KeyFileLane::FinishAll(bool stopped) {
  Stage(Command(stopped ? Command::Kind::stopAll : Command::Kind::finishAll));
}

void KeyFileLane::Send(std::size_t mostBytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!staged_.empty()) {
    // Handed over whole, and a used one taken back: no command is moved twice.
    queue_.push_back(std::move(staged_));
    staged_.clear();
    if (!spare_.empty()) {
      staged_ = std::move(spare_.back());
      spare_.pop_back();
    }
    queuedBytes_ += stagedBytes_;
    stagedBytes_ = 0;
    if (!busy_) changed_.notify_all();  // a busy thread looks at the queue before it waits
  }
  if (queuedBytes_ > mostBytes) {
    changed_.wait(lock, [&] { return queuedBytes_ <= mostBytes; });
  }
}

void KeyFileLane::Wait() {
  Send();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::exception_ptr KeyFileLane::Failure() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::vector<std::pair<std::int64_t, CreatedFile>> KeyFileLane::TakeCreated() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(created_, {});
}

std::int64_t KeyFileLane::FilesCreated() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return filesCreated_;
}

void KeyFileLane::Serve() {
  std::vector<std::vector<Command>> work;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (std::vector<Command>& done : work) {
        done.clear();
        spare_.push_back(std::move(done));
      }
      work.clear();
      if (queue_.empty()) {
        busy_ = false;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
        if (queue_.empty()) return;
      }
      work.swap(queue_);
      busy_ = true;
    }
    std::size_t bytes = 0;
    for (std::vector<Command>& commands : work) {
      for (Command& command : commands) {
        try {
          Run(command);
        } catch (...) {
          const std::lock_guard<std::mutex> lock(mutex_);
          if (failure_ == nullptr) failure_ = std::current_exception();
        }
        if (command.kind == Command::Kind::batch) command.batch->Release();
        if (command.kind == Command::Kind::bytes) bytes += command.bytes.size();
      }
    }
    if (bytes > 0) {
      const std::lock_guard<std::mutex> lock(mutex_);
      queuedBytes_ -= bytes;
      changed_.notify_all();
    }
  }
}

KeyFileLane::File& KeyFileLane::FileOf(std::size_t slot) {
  if (slot >= files_.size()) files_.resize(slot + 1);
  return files_[slot];
}

void KeyFileLane::Run(Command& command) {
  const bool deferrable =
      command.kind == Command::Kind::begin || command.kind == Command::Kind::records ||
      command.kind == Command::Kind::bytes || command.kind == Command::Kind::endRecord;
  if (deferring_ && deferrable) {
    DeferCommand(command);
    return;
  }
  RunNow(command);
}

void KeyFileLane::RunNow(Command& command) {
  switch (command.kind) {
    case Command::Kind::begin:
      BeginFile(command.slot, command.bytes, command.order);
      return;
    case Command::Kind::records:
      TakeRecords(command.slot, *command.batch, command.first, command.count);
      return;
    case Command::Kind::batch: {
      const std::vector<KeyedBatch::Group>& groups = command.batch->Groups();
      const std::vector<std::uint32_t>& keys = *command.keys;
      const std::uint32_t mine = (std::uint32_t{1} << laneBits_) - 1;
      own_.clear();
      for (std::uint32_t g = 0; g < groups.size(); ++g) {
        if (keys[g] != kElsewhere && (keys[g] & mine) == lane_) own_.push_back(g);
      }
      for (std::size_t i = 0; i < own_.size(); ++i) {
        const KeyedBatch::Group& group = groups[own_[i]];
        const std::size_t slot = keys[own_[i]] >> laneBits_;
        if (deferring_) {
          DeferRecords(slot, *command.batch, group.first, group.count);
        } else {
          TakeRecords(slot, *command.batch, group.first, group.count);
        }
      }
      return;
    }
    case Command::Kind::bytes: {
      File& file = FileOf(command.slot);
      if (!file.broken && file.current) Append(command.slot, command.bytes, false);
      return;
    }
    case Command::Kind::endRecord:
      EndOfRecord(command.slot);
      return;
    case Command::Kind::defer:
      deferring_ = true;
      for (std::size_t slot = 0; slot < files_.size(); ++slot) {
        if (!files_[slot].broken) Flush(slot);
        Close(files_[slot]);
      }
      return;
    case Command::Kind::runDeferred:
      deferring_ = false;
      if (place_.maker != nullptr) place_.maker->Wait();
      // Each key's records are written in as few parts as may be, to files opened once: a
      // temporary file holds the records of more keys than may be open.
      pendingBound_ *= kReplayGathering;
      for (std::size_t d = 0; d < deferred_.size(); ++d) {
        if (command.stop != nullptr && command.stop->load(std::memory_order_relaxed)) return;
        RunDeferredFile(d, command.stop);
      }
      return;
    case Command::Kind::finishAll: {
      // Every file finished, whichever fails: the first failure is the run's.
      std::exception_ptr failure;
      for (std::size_t slot = 0; slot < files_.size(); ++slot) {
        try {
          FinishFile(slot);
        } catch (...) {
          if (failure == nullptr) failure = std::current_exception();
        }
      }
      if (failure != nullptr) std::rethrow_exception(failure);
      return;
    }
    case Command::Kind::stopAll:
      deferring_ = false;  // what was deferred is left out: the stop came before it
      for (std::size_t slot = 0; slot < files_.size(); ++slot) StopFile(slot);
      return;
  }
}

void KeyFileLane::BeginFile(std::size_t slot, std::string_view name, std::int64_t order) {
  File& file = FileOf(slot);
  if (file.current) FinishFile(slot);
  file.name = name;
  file.order = order;
  file.current = true;
  file.created = false;
  file.written = file.whole = 0;
  if (file.broken) return;  // the key takes no more: its next file stays as it was
  bool created = false;
  if (place_.maker != nullptr && place_.maker->Take(order)) {
    created = true;  // made ahead, new and empty: opened once it is written
  } else {
    MakeRoom();
    file.file = OpenPieceFileEmpty(place_.folder, file.name.c_str(), PathOf(file), place_.textFile,
                                   place_.folderLocked, created);
    open_.push_front(slot);
    file.recent = open_.begin();
  }
  file.created = created;
  if (created) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++filesCreated_;
  }
  if (!place_.header.empty()) Append(slot, place_.header, true);
}

void KeyFileLane::EndOfRecord(std::size_t slot) {
  File& file = FileOf(slot);
  file.pendingWhole = file.pending.size();
  if (file.pending.empty()) file.whole = file.written;  // streamed whole: all of it is written
  if (pendingTotal_ > pendingBound_) FlushLargest();
}

void KeyFileLane::TakeRecords(std::size_t slot, const KeyedBatch& batch, std::uint32_t first,
                              std::uint32_t count) {
  File& file = FileOf(slot);
  if (file.broken || !file.current) return;
  Append(slot, GroupedBytes(batch, first, count), true);
  if (pendingTotal_ > pendingBound_) FlushLargest();
}

void KeyFileLane::DeferredHead(Deferred& deferred, std::size_t slot, Command::Kind kind,
                               std::size_t length, std::int64_t order) {
  if (deferred.buffer.capacity() < kDeferAt) deferred.buffer.reserve(kDeferAt + kDeferAt / 8);
  char head[kDeferredHead];
  const auto code = static_cast<unsigned char>(kind);
  const auto slot32 = static_cast<std::uint32_t>(slot);
  const auto length32 = static_cast<std::uint32_t>(length);
  std::memcpy(head, &code, 1);
  std::memcpy(head + 1, &slot32, 4);
  std::memcpy(head + 5, &length32, 4);
  std::memcpy(head + 9, &order, 8);
  deferred.buffer.append(head, kDeferredHead);
}

void KeyFileLane::DeferRecords(std::size_t slot, const KeyedBatch& batch, std::uint32_t first,
                               std::uint32_t count) {
  const std::string_view bytes = GroupedBytes(batch, first, count);
  Deferred& deferred = deferred_[slot % deferred_.size()];
  DeferredHead(deferred, slot, Command::Kind::records, bytes.size(), 0);
  deferred.buffer.append(bytes);
  if (deferred.buffer.size() >= kDeferAt) WriteDeferred(deferred);
}

void KeyFileLane::DeferCommand(const Command& command) {
  if (command.kind == Command::Kind::records) {
    DeferRecords(command.slot, *command.batch, command.first, command.count);
    return;
  }
  // A file begun, the bytes of a record in progress, or its end.
  if (command.kind == Command::Kind::begin && place_.maker != nullptr) {
    place_.maker->Make(command.bytes, command.order);
  }
  Deferred& deferred = deferred_[command.slot % deferred_.size()];
  DeferredHead(deferred, command.slot, command.kind, command.bytes.size(), command.order);
  deferred.buffer.append(command.bytes);
  if (deferred.buffer.size() >= kDeferAt) WriteDeferred(deferred);
}

void KeyFileLane::WriteDeferred(Deferred& deferred) {
  if (deferred.buffer.empty()) return;
  if (!deferred.file) deferred.file = std::make_unique<TemporaryFile>();
  deferred.file->Append(deferred.buffer);
  deferred.buffer.clear();
}

void KeyFileLane::RunDeferredFile(std::size_t d, const std::atomic<bool>* stop) {
  Deferred& deferred = deferred_[d];
  WriteDeferred(deferred);
  if (!deferred.file) return;
  std::string head;   // a command's head, while a block's end cuts it
  std::string named;  // a file begun: its name, while a block's end cuts it
  Command::Kind kind = Command::Kind::records;
  std::uint32_t slot = 0, left = 0;
  std::int64_t order = 0;
  bool inCommand = false;  // its head is read, its bytes are coming
  const auto commandEnds = [&] {
    if (kind == Command::Kind::begin) {
      BeginFile(slot, named, order);
      named.clear();
    } else if (kind == Command::Kind::records) {
      File& file = FileOf(slot);
      file.pendingWhole = file.pending.size();
      if (pendingTotal_ > pendingBound_) FlushLargest();
    } else if (kind == Command::Kind::endRecord) {
      EndOfRecord(slot);
    }
    head.clear();
    inCommand = false;
  };
  for (std::string_view block = deferred.file->ReadNext(); !block.empty();
       block = deferred.file->ReadNext()) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    while (!block.empty()) {
      if (!inCommand) {
        const char* at = block.data();
        if (head.empty() && block.size() >= kDeferredHead) {
          block.remove_prefix(kDeferredHead);  // read where it lies: the usual case
        } else {
          const std::size_t take = std::min(kDeferredHead - head.size(), block.size());
          head.append(block.substr(0, take));
          block.remove_prefix(take);
          if (head.size() < kDeferredHead) break;
          at = head.data();
        }
        unsigned char code = 0;
        std::memcpy(&code, at, 1);
        std::memcpy(&slot, at + 1, 4);
        std::memcpy(&left, at + 5, 4);
        std::memcpy(&order, at + 9, 8);
        kind = static_cast<Command::Kind>(code);
        inCommand = true;
        if (left == 0) {
          commandEnds();
          continue;
        }
      }
      const std::size_t take = std::min<std::size_t>(left, block.size());
      const std::string_view part = block.substr(0, take);
      block.remove_prefix(take);
      left -= static_cast<std::uint32_t>(take);
      if (kind == Command::Kind::begin) {
        named.append(part);
      } else {
        // Records and the bytes of a record in progress alike: whole once the command ends.
        File& file = FileOf(slot);
        if (!file.broken && file.current) Append(slot, part, false);
      }
      if (left == 0) commandEnds();
    }
  }
  deferred.file.reset();
  // A key's commands all lie in one temporary file: its files are complete now.
  for (std::size_t of = d; of < files_.size(); of += deferred_.size()) FinishFile(of);
}

void KeyFileLane::Append(std::size_t slot, std::string_view bytes, bool whole) {
  File& file = files_[slot];
  if (file.pending.empty()) {
    dirty_.push_back(slot);
    // The key's share of the gathering bound at once, rather than growing to it step by step.
    if (file.pending.capacity() < Share()) file.pending.reserve(Share());
  }
  file.pending.append(bytes);
  pendingTotal_ += bytes.size();
  if (whole) file.pendingWhole = file.pending.size();
  if (file.pending.size() >= kWriteAt) Flush(slot);
}

void KeyFileLane::FinishFile(std::size_t slot) {
  File& file = files_[slot];
  if (!file.current) return;
  file.current = false;
  std::exception_ptr failure;
  try {
    if (!file.broken) Flush(slot);
  } catch (...) {
    failure = std::current_exception();
  }
  // Listed however it ended: it holds whole records, and take-back removes it.
  if (file.created) {
    struct stat status {};
    const bool known = file.file.IsOpen() ? ::fstat(file.file.Get(), &status) == 0
                                          : ::fstatat(place_.folder, file.name.c_str(), &status,
                                                      AT_SYMLINK_NOFOLLOW) == 0;
    if (known) {
      const std::lock_guard<std::mutex> lock(mutex_);
      created_.push_back({file.order, {PathOf(file), StampOf(status)}});
    }
  }
  Close(file);
  pendingTotal_ -= file.pending.size();
  std::string().swap(file.pending);  // a finished key needs no room: many keys may follow
  file.pendingWhole = 0;
  if (failure != nullptr) std::rethrow_exception(failure);
}

void KeyFileLane::StopFile(std::size_t slot) {
  File& file = files_[slot];
  if (!file.current) return;
  try {
    // Only whole records: what a record in progress gathered, or wrote, goes.
    if (!file.broken) {
      pendingTotal_ -= file.pending.size() - file.pendingWhole;
      file.pending.resize(file.pendingWhole);
      Flush(slot);
      if (file.written != file.whole) {
        const int fd = OpenFor(slot);
        static_cast<void>(
            RetryOnInterrupt([&] { return ::ftruncate(fd, static_cast<off_t>(file.whole)); }));
        file.written = file.whole;
      }
    }
    FinishFile(slot);
  } catch (...) {
    // told already, or by the run; the file is listed and closed all the same
    file.broken = true;
    try {
      FinishFile(slot);
    } catch (...) {
    }
  }
}

int KeyFileLane::OpenFor(std::size_t slot) {
  File& file = files_[slot];
  if (file.file.IsOpen()) {
    open_.splice(open_.begin(), open_, file.recent);
    return file.file.Get();
  }
  MakeRoom();
  file.file = OpenAt(place_.folder, file.name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (!file.file.IsOpen()) {
    file.broken = true;
    FailToWriteKeyed(PathOf(file), errno);
  }
  open_.push_front(slot);
  file.recent = open_.begin();
  return file.file.Get();
}

void KeyFileLane::MakeRoom() {
  if (open_.size() >= mostOpen_) Close(files_[open_.back()]);
}

void KeyFileLane::Close(File& file) {
  if (!file.file.IsOpen()) return;
  open_.erase(file.recent);
  file.file.Close();
}

void KeyFileLane::Write(File& file, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (wrote <= 0) {
      const int error = wrote < 0 ? errno : ENOSPC;
      // What this write left of a record goes again: the file holds whole records only, and
      // takes no more, so that it never misses a record between two it holds.
      static_cast<void>(
          RetryOnInterrupt([&] { return ::ftruncate(fd, static_cast<off_t>(file.whole)); }));
      file.written = file.whole;
      pendingTotal_ -= file.pending.size();
      file.pending.clear();
      file.pendingWhole = 0;
      file.broken = true;
      FailToWriteKeyed(PathOf(file), error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    file.written += static_cast<std::size_t>(wrote);
  }
}

void KeyFileLane::WritePart(File& file, int fd, std::string_view bytes) {
  if (encoder_ || !encoding_.mark.empty()) {
    encoded_.clear();
    if (file.written == 0) encoded_ = encoding_.mark;  // what starts the file, also cut back to 0
    if (encoder_) {
      std::size_t took = 0;
      try {
        took = encoder_->Encode(bytes, encoded_, PathOf(file));
      } catch (...) {
        file.broken = true;
        throw;
      }
      if (took != bytes.size()) {
        file.broken = true;
        throw varkello::Failure("cannot write " + QuotedName(PathOf(file)) + " as " +
                                encoding_.name + ": the bytes there are no UTF-8 text");
      }
    } else {
      encoded_.append(bytes);
    }
    bytes = encoded_;
  }
  Write(file, fd, compressor_ ? compressor_->Compress(bytes) : bytes);
}

void KeyFileLane::Flush(std::size_t slot) {
  File& file = files_[slot];
  if (file.pending.empty()) return;
  const int fd = OpenFor(slot);
  std::string_view pending = file.pending;
  std::size_t kept = 0;  // the start of a character the end of pending cuts, kept for the next
  if (compressor_ || encoder_ || !encoding_.mark.empty()) {
    // The whole records and the start of the one in progress are written apart (each a whole
    // compressed stream), so that the file can be cut back to the end of the whole ones.
    const std::string_view whole = pending.substr(0, file.pendingWhole);
    std::string_view partial = pending.substr(file.pendingWhole);
    if (encoder_) kept = partial.size() - WholeUtf8Prefix(partial);
    partial.remove_suffix(kept);
    if (!whole.empty()) WritePart(file, fd, whole);
    file.whole = file.written;
    if (!partial.empty()) WritePart(file, fd, partial);
  } else {
    Write(file, fd, pending);
    file.whole = file.written - (pending.size() - file.pendingWhole);
  }
  pending.remove_suffix(kept);
  pendingTotal_ -= pending.size();
  file.pendingWhole = 0;
  if (kept > 0) {
    file.pending.erase(0, pending.size());
    return;
  }
  // Memory is shared by the lane's keys: a key keeps the room it had only while the keys' share
  // of the gathering bound is larger.
  if (file.pending.capacity() > 2 * Share()) {
    std::string().swap(file.pending);
  } else {
    file.pending.clear();
  }
}

std::size_t KeyFileLane::Share() const {
  constexpr std::size_t kLeast = std::size_t{4} << 10;
  return std::max(kLeast, pendingBound_ / std::max<std::size_t>(files_.size(), 1));
}

void KeyFileLane::FlushLargest() {
  std::vector<std::size_t> dirty;
  for (const std::size_t slot : dirty_) {
    if (!files_[slot].pending.empty()) dirty.push_back(slot);
  }
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  std::sort(dirty.begin(), dirty.end(), [this](std::size_t a, std::size_t b) {
    return files_[a].pending.size() > files_[b].pending.size();
  });
  std::size_t flushed = 0;
  for (; flushed < dirty.size() && pendingTotal_ > pendingBound_ / 2; ++flushed) {
    Flush(dirty[flushed]);
  }
  dirty_.assign(dirty.begin() + static_cast<std::ptrdiff_t>(flushed), dirty.end());
}

}  // namespace varkello
