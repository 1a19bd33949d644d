// One file per key, in bounded memory and with a bounded number of open files.
#include "core/run/keyed_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/retry_on_interrupt.h"
#include "core/base/system_error_text.h"
#include "core/files/force_directories.h"
#include "core/files/write_piece_file.h"

namespace varkello {
namespace {

// A key's gathered bytes are written once they reach this, whatever else is gathered.
constexpr std::size_t kWriteAt = std::size_t{256} << 10;
// A temporary file's gathered frames are written once they reach this: up to 256 files may
// gather at once.
constexpr std::size_t kSpillAt = std::size_t{32} << 10;
// What a spilled frame begins with: the key, the length of the bytes after it, whether it is a
// record's first and last frame, and the record's size where known.
constexpr std::size_t kFrameHead = 4 + 4 + 1 + 8;
constexpr unsigned char kFirst = 1, kLast = 2;

// How many descriptors this process may still open, less some for everything else it needs.
std::size_t DescriptorsLeft() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  std::size_t open = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds) != nullptr) ++open;
    ::closedir(fds);
  }
  const std::size_t most = std::min<rlim_t>(limit.rlim_cur, 1 << 16);
  constexpr std::size_t kKeptFree = 12;
  return most > open + kKeptFree ? most - open - kKeptFree : 4;
}

[[noreturn]] void FailToWriteKeyed(const std::string& path, int error) {
  throw PieceWriteFailure("Stream write error", path + ": " + SystemErrorText(error));
}

}  // namespace

KeyedFiles::KeyedFiles(const std::string& directory, NameTemplate names, const SplitRules& rules,
                       int directoryError, const SaveControl& control,
                       std::optional<FileIdentity> textFile, int digits, Pass pass,
                       const FileEncoding& encoding)
    : directory_(directory),
      names_(std::move(names)),
      numbered_(std::any_of(names_.parts.begin(), names_.parts.end(),
                            [](const NameTemplate::Part& part) {
                              return part.kind == NameTemplate::Part::Kind::number;
                            })),
      firstNumber_(rules.firstNumber),
      digits_(digits),
      piecesPerFile_(rules.chunks ? rules.chunks->piecesPerFile : 0),
      bytesPerFile_(rules.chunks ? rules.chunks->bytesPerFile : 0),
      directoryError_(directoryError),
      control_(control),
      textFile_(textFile),
      pass_(pass) {
  if (pass_ == Pass::write) {
    if (rules.compression.format != Compression::Format::none)
      compressor_.emplace(rules.compression);
    encoding_ = encoding;
    if (!encoding_.name.empty()) encoder_ = std::make_unique<Utf8Encoder>(encoding_.name);
  }
  const std::size_t left = DescriptorsLeft();
  // A few temporary files take the records where the keys outnumber the open files; the rest
  // hold keys' files.
  buckets_.resize(std::clamp<std::size_t>(left / 4, 2, 256));
  mostOpen_ = std::max<std::size_t>(left - buckets_.size(), 2);
}

KeyedFiles::~KeyedFiles() = default;

std::string KeyedFiles::BaseFor(std::string_view key) {
  // The room a key has: the file system's limit less the rest of the name and a mark.
  std::size_t rest = 0;
  for (const NameTemplate::Part& part : names_.parts) {
    if (part.kind == NameTemplate::Part::Kind::text) rest += part.text.size();
    if (part.kind == NameTemplate::Part::Kind::number) rest += 19;
  }
  constexpr std::size_t kMark = 8;
  const std::size_t room = rest + kMark < NAME_MAX ? NAME_MAX - rest - kMark : 1;
  const std::string safe = SafeTitle(key, room);
  std::string base = safe;
  for (std::int64_t mark = 2; !usedBases_.insert(base).second; ++mark) {
    base = safe + "-" + std::to_string(mark);
  }
  return base;
}

namespace {

// A hash for short keys, eight bytes at a time.
std::uint64_t HashOf(std::string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = key.size() * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, key.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  // The last one to seven bytes in two loads that may overlap: a copy of so few bytes into a
  // word on the stack would stall the load that reads the word back.
  const std::size_t left = key.size() - at;
  const char* const tail = key.data() + at;
  std::uint64_t word = 0;
  if (left >= 4) {
    std::uint32_t low = 0, high = 0;
    std::memcpy(&low, tail, 4);
    std::memcpy(&high, tail + left - 4, 4);
    word = low | std::uint64_t{high} << 32;
  } else if (left > 0) {
    word = static_cast<unsigned char>(tail[0]) |
           std::uint64_t{static_cast<unsigned char>(tail[left / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(tail[left - 1])} << 16;
  }
  hash = (hash ^ word) * kMultiplier;
  // A product's low bits depend only on the factors' low bits, and the table is indexed by its
  // low bits: mixed so that each depends on every byte (keys that differ only at their end,
  // "Ort17" and "Ort18", would otherwise crowd into one run of slots).
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace

std::size_t KeyedFiles::KeyIndex(std::string_view key) {
  const std::uint64_t hash = HashOf(key);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  const std::size_t shortPart = std::min<std::size_t>(key.size(), sizeof(Slot::start));
  for (; slots_[at].key != UINT32_MAX; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash || slot.length != key.size() ||
        (shortPart > 0 && std::memcmp(slot.start, key.data(), shortPart) != 0)) {
      continue;
    }
    if (key.size() <= sizeof(Slot::start) || keys_[slot.key].text == key) return slot.key;
  }
  if (pass_ == Pass::write && !spilling_ && keys_.size() >= mostOpen_) {
    // More keys than files may be open: from now on records go by key to temporary files, and
    // every file is closed for the second pass.
    for (Key& each : keys_) {
      Flush(each);
      Close(each);
    }
    spilling_ = true;
  }
  const std::size_t k = keys_.size();
  keys_.emplace_back();
  keys_.back().text = std::string(key);
  keys_.back().base = BaseFor(key);
  Slot& slot = slots_[at];
  slot.hash = hash;
  slot.key = static_cast<std::uint32_t>(k);
  slot.length = static_cast<std::uint32_t>(key.size());
  if (shortPart > 0) std::memcpy(slot.start, key.data(), shortPart);
  if (keys_.size() * 2 > slots_.size()) {  // kept at most half full
    std::vector<Slot> grown(slots_.size() * 2);
    for (const Slot& each : slots_) {
      if (each.key == UINT32_MAX) continue;
      std::size_t to = each.hash & (grown.size() - 1);
      while (grown[to].key != UINT32_MAX) to = (to + 1) & (grown.size() - 1);
      grown[to] = each;
    }
    slots_.swap(grown);
  }
  return k;
}

void KeyedFiles::Header(std::string_view header) { header_ = std::string(header); }

void KeyedFiles::OpenAndLockDirectory(const std::string& firstName) {
  directoryOpened_ = true;
  directory_fd_ = OpenDirectoryOfFiles(directory_);
  if (!directory_fd_.IsOpen()) return;
  if (pass_ == Pass::look) {
    const FolderLock probe(directory_fd_.Get(), directory_, firstName, true);
    unlockable_ = probe.Unlockable();
    folder_.emplace(directory_fd_.Get(), names_, firstName);
    return;
  }
  folderLock_.emplace(directory_fd_.Get(), directory_, firstName);
  folderLocked_ = !folderLock_->Unlockable();
  if (!folderLocked_ && control_.onWarning) {
    control_.onWarning(UnlockedMessage(*folderLock_->Unlockable()));
  }
}

void KeyedFiles::StartFile(Key& key) {
  if (key.files > 0) FinishFile(key);
  key.finished = false;
  ++key.files;
  key.name.clear();
  for (const NameTemplate::Part& part : names_.parts) {
    switch (part.kind) {
      case NameTemplate::Part::Kind::text:
        key.name += part.text;
        break;
      case NameTemplate::Part::Kind::number:
        key.name += NumberText(firstNumber_ + key.files - 1, digits_);
        break;
      case NameTemplate::Part::Kind::key:
      case NameTemplate::Part::Kind::title:
        key.name += key.base;
        break;
    }
  }
  while (key.name.starts_with('/')) key.name.erase(0, 1);
  key.path = directory_ + "/" + key.name;
  if (!usedNames_.insert(key.name).second) {
    throw Failure(QuotedName(key.path) + " would hold the records of two keys: the name needs " +
                  "a character between {key} and {n}");
  }
  key.inFile = 0;
  key.fileBytes = header_.size();
  key.written = key.whole = key.plainWritten = 0;
  if (pass_ == Pass::count) {
    key.created = true;
  } else if (directoryError_ != 0) {
    FailToCreateFile(key.path, directoryError_);
  }
  if (pass_ == Pass::write && !directoryOpened_) {
    // Made with the first file: a run refused before it (a header without the key's field)
    // leaves no empty folder behind.
    if (const int error = MakeDirectories(directory_)) FailToCreateFile(key.path, error);
  }
  if (pass_ != Pass::count && !directoryOpened_) OpenAndLockDirectory(key.name);
  if (pass_ == Pass::count) {
    // named and counted only
  } else if (pass_ == Pass::look) {
    key.created = true;
    if (!directory_fd_.IsOpen()) {
      if (key.name.find('/') != std::string::npos) FailToCreateFile(key.path, ENOENT);
      if (key.name.size() > NAME_MAX) FailToCreateFile(key.path, ENAMETOOLONG);
    } else if (folder_->Holds(key.name.c_str())) {
      ProbePieceFile(directory_fd_.Get(), key.name.c_str(), key.path, textFile_);
      key.created = false;
    } else {
      const std::size_t slash = key.name.rfind('/');
      if (key.name.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) {
        FailToCreateFile(key.path, ENAMETOOLONG);
      }
      if (!folderChecked_) {
        const std::string folder = slash == std::string::npos ? "." : key.name.substr(0, slash);
        if (::faccessat(directory_fd_.Get(), folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
          FailToCreateFile(key.path, errno);
        }
        folderChecked_ = true;
      }
    }
  } else {
    if (open_.size() >= mostOpen_) Close(keys_[open_.back()]);
    const int folder = directory_fd_.IsOpen() ? directory_fd_.Get() : AT_FDCWD;
    const std::string& name = directory_fd_.IsOpen() ? key.name : key.path;
    key.file = OpenPieceFileEmpty(folder, name.c_str(), key.path, textFile_, folderLocked_,
                                  key.created);
    open_.push_front(static_cast<std::size_t>(&key - keys_.data()));
    key.recent = open_.begin();
    if (key.pending.empty() && !header_.empty()) dirty_.push_back(open_.front());
    key.pending += header_;
    key.pendingWhole = key.pending.size();
    pendingTotal_ += header_.size();
    if (control_.onFileWritten) control_.onFileWritten(key.path);
  }
  if (key.created) ++filesCreated_;
  if (firstPath_.empty()) firstPath_ = key.path;
  lastPath_ = key.path;
  ++progress_.filesWritten;
}

void KeyedFiles::FinishFile(Key& key) {
  if (pass_ != Pass::write || key.files == 0 || key.finished) return;
  key.finished = true;
  Flush(key);
  if (key.created && control_.createdFiles != nullptr) {
    struct stat status {};
    const bool known = key.file.IsOpen() ? ::fstat(key.file.Get(), &status) == 0
                                         : ::lstat(key.path.c_str(), &status) == 0;
    if (known) control_.createdFiles->push_back({key.path, StampOf(status)});
  }
  Close(key);
  std::string().swap(key.pending);  // a finished key needs no room: many keys may follow
}

int KeyedFiles::OpenFor(Key& key) {
  if (key.file.IsOpen()) {
    open_.splice(open_.begin(), open_, key.recent);
    return key.file.Get();
  }
  if (open_.size() >= mostOpen_) Close(keys_[open_.back()]);
  const int folder = directory_fd_.IsOpen() ? directory_fd_.Get() : AT_FDCWD;
  const std::string& name = directory_fd_.IsOpen() ? key.name : key.path;
  key.file = OpenAt(folder, name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (!key.file.IsOpen()) FailToWriteKeyed(key.path, errno);
  open_.push_front(static_cast<std::size_t>(&key - keys_.data()));
  key.recent = open_.begin();
  return key.file.Get();
}

void KeyedFiles::Close(Key& key) {
  if (!key.file.IsOpen()) return;
  open_.erase(key.recent);
  key.file.Close();
}

void KeyedFiles::Write(Key& key, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (wrote <= 0) {
      const int error = wrote < 0 ? errno : ENOSPC;
      // What this write left of a record goes again: the file holds whole records only.
      static_cast<void>(RetryOnInterrupt(
          [&] { return ::ftruncate(fd, static_cast<off_t>(key.whole)); }));
      key.written = key.whole;
      pendingTotal_ -= key.pending.size();
      key.pending.clear();
      key.pendingWhole = 0;
      FailToWriteKeyed(key.path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
    key.written += static_cast<std::size_t>(wrote);
  }
}

void KeyedFiles::WritePart(Key& key, int fd, std::string_view bytes) {
  if (encoder_ || !encoding_.mark.empty()) {
    encoded_.clear();
    if (key.written == 0) encoded_ = encoding_.mark;  // what starts the file, also cut back to 0
    if (encoder_) {
      if (encoder_->Encode(bytes, encoded_, key.path) != bytes.size()) {
        throw Failure("cannot write " + QuotedName(key.path) + " as " + encoding_.name +
                      ": the bytes there are no UTF-8 text");
      }
    } else {
      encoded_.append(bytes);
    }
    bytes = encoded_;
  }
  Write(key, fd, compressor_ ? compressor_->Compress(bytes) : bytes);
}

void KeyedFiles::Flush(Key& key) {
  if (key.pending.empty()) return;
  const int fd = OpenFor(key);
  std::string_view pending = key.pending;
  std::size_t kept = 0;  // the start of a character the end of pending cuts, kept for the next
  if (compressor_ || encoder_ || !encoding_.mark.empty()) {
    // The whole records and the start of the one in progress are written apart (each a whole
    // compressed stream), so that the file can be cut back to the end of the whole ones.
    const std::string_view whole = pending.substr(0, key.pendingWhole);
    std::string_view partial = pending.substr(key.pendingWhole);
    if (encoder_) kept = partial.size() - WholeUtf8Prefix(partial);
    partial.remove_suffix(kept);
    if (!whole.empty()) WritePart(key, fd, whole);
    key.whole = key.written;
    if (!partial.empty()) WritePart(key, fd, partial);
  } else {
    Write(key, fd, pending);
    key.whole = key.written - (pending.size() - key.pendingWhole);
  }
  pending.remove_suffix(kept);
  key.plainWritten += pending.size();
  pendingTotal_ -= pending.size();
  key.pendingWhole = 0;
  if (kept > 0) {
    key.pending.erase(0, pending.size());
    return;
  }
  // Memory is shared by all keys: a key keeps the room it had only while the keys' share of the
  // gathering bound is larger.
  if (key.pending.capacity() > 2 * Share()) {
    std::string().swap(key.pending);
  } else {
    key.pending.clear();
  }
}

std::size_t KeyedFiles::Share() const {
  constexpr std::size_t kLeast = std::size_t{4} << 10;
  return std::max(kLeast, kPending / std::max<std::size_t>(keys_.size(), 1));
}

void KeyedFiles::FlushLargest() {
  std::vector<std::size_t> dirty;
  for (const std::size_t k : dirty_) {
    if (!keys_[k].pending.empty()) dirty.push_back(k);
  }
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  std::sort(dirty.begin(), dirty.end(), [this](std::size_t a, std::size_t b) {
    return keys_[a].pending.size() > keys_[b].pending.size();
  });
  std::size_t flushed = 0;
  for (; flushed < dirty.size() && pendingTotal_ > kPending / 2; ++flushed) {
    Flush(keys_[dirty[flushed]]);
  }
  dirty_.assign(dirty.begin() + static_cast<std::ptrdiff_t>(flushed), dirty.end());
}

void KeyedFiles::Place(std::size_t k, std::uint64_t size) {
  Key& key = keys_[k];
  const bool full =
      key.files > 0 &&
      ((piecesPerFile_ > 0 && key.inFile >= piecesPerFile_) ||
       (bytesPerFile_ > 0 && key.inFile > 0 &&
        (size == kUnknownSize || key.fileBytes + size > bytesPerFile_)));
  if (key.files == 0 || full) StartFile(key);
  ++key.records;
  ++key.inFile;
  if (size != kUnknownSize) key.fileBytes += size;
}

void KeyedFiles::PlaceBytes(std::size_t k, std::string_view bytes) {
  Key& key = keys_[k];
  if (key.pending.empty()) {
    dirty_.push_back(k);
    // The key's share of the gathering bound at once, rather than growing to it step by step.
    if (key.pending.capacity() < Share()) key.pending.reserve(Share());
  }
  key.pending.append(bytes);
  pendingTotal_ += bytes.size();
  key.fileBytes = std::max<std::uint64_t>(key.fileBytes, key.plainWritten + key.pending.size());
  if (key.pending.size() >= kWriteAt) Flush(key);
}

void KeyedFiles::EndPlace(std::size_t k) {
  Key& key = keys_[k];
  key.pendingWhole = key.pending.size();
  if (key.pending.empty()) key.whole = key.written;  // streamed whole: all of it is written
  if (pendingTotal_ > kPending) FlushLargest();
}

bool KeyedFiles::BeginRecord(std::string_view key, std::uint64_t size) {
  if (control_.StopRequested()) return false;
  current_ = KeyIndex(key);
  if (spilling_) {
    spillSize_ = size;
    spillFirst_ = true;
    spillRecord_.clear();
    return true;
  }
  Place(current_, size);
  return true;
}

void KeyedFiles::RecordBytes(std::string_view bytes) {
  if (spilling_) {
    spillRecord_.append(bytes);
    if (spillRecord_.size() >= KeyedSlices::kKeyWindow) Spill(current_, false);
    return;
  }
  PlaceBytes(current_, bytes);
}

void KeyedFiles::EndRecord() {
  if (spilling_) {
    Spill(current_, true);
    return;
  }
  EndPlace(current_);
}

void KeyedFiles::Spill(std::size_t k, bool last) {
  Bucket& bucket = buckets_[k % buckets_.size()];
  char head[kFrameHead];
  const auto key = static_cast<std::uint32_t>(k);
  const auto length = static_cast<std::uint32_t>(spillRecord_.size());
  const unsigned char flags = (spillFirst_ ? kFirst : 0) | (last ? kLast : 0);
  const std::uint64_t size = spillFirst_ && last ? spillRecord_.size() : spillSize_;
  std::memcpy(head, &key, 4);
  std::memcpy(head + 4, &length, 4);
  std::memcpy(head + 8, &flags, 1);
  std::memcpy(head + 9, &size, 8);
  bucket.buffer.append(head, kFrameHead);
  bucket.buffer.append(spillRecord_);
  spillRecord_.clear();
  spillFirst_ = false;
  if (bucket.buffer.size() >= kSpillAt) SpillBucket(static_cast<std::size_t>(&bucket - buckets_.data()));
}

void KeyedFiles::SpillBucket(std::size_t b) {
  Bucket& bucket = buckets_[b];
  if (bucket.buffer.empty()) return;
  if (!bucket.file) bucket.file = std::make_unique<TemporaryFile>();
  bucket.file->Append(bucket.buffer);
  bucket.buffer.clear();
}

void KeyedFiles::PlaceSpilled() {
  for (std::size_t b = 0; b < buckets_.size(); ++b) {
    SpillBucket(b);
    if (!buckets_[b].file) continue;
    std::string head;  // a frame's head, while it is cut by a block's end
    std::uint64_t payload = 0;
    std::size_t k = 0;
    bool last = false;
    for (std::string_view block = buckets_[b].file->ReadNext(); !block.empty();
         block = buckets_[b].file->ReadNext()) {
      if (control_.StopRequested()) return;
      while (!block.empty()) {
        if (payload == 0 && head.size() < kFrameHead) {
          const std::size_t take = std::min(kFrameHead - head.size(), block.size());
          head.append(block.substr(0, take));
          block.remove_prefix(take);
          if (head.size() < kFrameHead) break;
          std::uint32_t key = 0, length = 0;
          unsigned char flags = 0;
          std::uint64_t size = 0;
          std::memcpy(&key, head.data(), 4);
          std::memcpy(&length, head.data() + 4, 4);
          std::memcpy(&flags, head.data() + 8, 1);
          std::memcpy(&size, head.data() + 9, 8);
          k = key;
          payload = length;
          last = (flags & kLast) != 0;
          if ((flags & kFirst) != 0) {
            current_ = k;
            Place(k, size);
          }
          if (payload == 0) {
            head.clear();
            if (last) {
              EndPlace(k);
            }
            continue;
          }
        }
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(payload, block.size()));
        PlaceBytes(k, block.substr(0, take));
        block.remove_prefix(take);
        payload -= take;
        if (payload == 0) {
          head.clear();
          if (last) {
            EndPlace(k);
          }
        }
      }
    }
    buckets_[b].file.reset();
    // A key's records all lie in one temporary file: its files are complete now.
    for (std::size_t of = b; of < keys_.size(); of += buckets_.size()) FinishFile(keys_[of]);
  }
}

void KeyedFiles::Finish() {
  if (spilling_) PlaceSpilled();
  if (control_.StopRequested() && spilling_) {
    FinishAtStop();
    return;
  }
  for (Key& key : keys_) FinishFile(key);
}

void KeyedFiles::FinishAtStop() {
  if (pass_ != Pass::write) return;
  for (Key& key : keys_) {
    if (key.files == 0 || key.finished) continue;
    try {
      // Only whole records: what a record in progress gathered, or wrote, goes.
      pendingTotal_ -= key.pending.size() - key.pendingWhole;
      key.pending.resize(key.pendingWhole);
      if (!key.pending.empty()) Flush(key);
      if (key.written != key.whole) {
        const int fd = OpenFor(key);
        static_cast<void>(RetryOnInterrupt(
            [&] { return ::ftruncate(fd, static_cast<off_t>(key.whole)); }));
        key.written = key.whole;
      }
      FinishFile(key);
    } catch (const Failure&) {
      Close(key);  // a failure here has been told already, or will be by the run
    }
  }
}

void KeyedFiles::AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile) {
  progress_.bytesRead = ofFile.value_or(progress_.bytesRead + count);
  if (control_.onProgress) control_.onProgress(progress_);
}

SaveResult KeyedFiles::Result(bool stopped) const {
  return {progress_.filesWritten, filesCreated_, stopped, {}, 0};
}

std::vector<KeyedFiles::KeyCount> KeyedFiles::Keys() const {
  std::vector<KeyCount> counts;
  counts.reserve(keys_.size());
  for (const Key& key : keys_) counts.push_back({key.text, key.records, key.files});
  return counts;
}

}  // namespace varkello
