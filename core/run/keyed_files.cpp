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
#include "core/base/worker_pool.h"
#include "core/files/force_directories.h"
#include "core/files/write_piece_file.h"
#include "core/shape/key_hash.h"
#include "core/shape/keyed_batches.h"

namespace varkello {
namespace {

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

// As many lanes as writes may run at once to good effect: kernel copies into many files scale
// with the cores, up to a few. A power of two, so that a key's lane is a mask away.
int LaneBits() {
  const std::size_t workers = WorkerPool::Workers();
  return workers >= 8 ? 3 : workers >= 4 ? 2 : workers >= 2 ? 1 : 0;
}

// Adds text to table unless it holds it: whether it was added.
bool Insert(KeyTable& table, std::string_view text) {
  const std::uint64_t hash = KeyHash(text);
  if (table.Find(text, hash) != KeyTable::kNone) return false;
  table.Add(text, hash);
  return true;
}

// Threads making files in one folder: it takes one new name at a time, and a few threads keep
// it busy while the names are looked up and the files opened and closed.
int MakerThreads() { return WorkerPool::Workers() >= 4 ? 2 : 1; }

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
  const std::size_t left = DescriptorsLeft();
  // A few temporary files take the records where the keys outnumber the open files; the rest
  // hold keys' files, shared out among the lanes.
  laneBits_ = pass_ == Pass::write ? LaneBits() : 0;
  // Each lane needs a temporary file and two files of its keys at least: under a tight limit,
  // fewer lanes.
  while (laneBits_ > 0 && (std::size_t{3} << laneBits_) > left) --laneBits_;
  const std::size_t lanes = std::size_t{1} << laneBits_;
  const std::size_t deferred =
      std::max<std::size_t>(std::clamp<std::size_t>(left / 4, 2, 256) / lanes, 1);
  const std::size_t open = left > deferred * lanes ? left - deferred * lanes : 2;
  const std::size_t laneOpen = std::max<std::size_t>(open / lanes, 1);
  deferAt_ = laneOpen * lanes;
  if (pass_ == Pass::write) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      lanes_.push_back(std::make_unique<KeyFileLane>(lane, laneBits_, laneOpen, kPending / lanes,
                                                     deferred, rules.compression, encoding));
    }
  }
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
  for (std::int64_t mark = 2; !Insert(usedBases_, base); ++mark) {
    base = safe + "-" + std::to_string(mark);
  }
  return base;
}

std::size_t KeyedFiles::KeyIndex(std::string_view key, std::uint64_t hash) {
  if (const std::uint32_t found = table_.Find(key, hash); found != KeyTable::kNone) return found;
  if (pass_ == Pass::write && !deferring_ && keys_.size() >= deferAt_) {
    // More keys than files may be open: from now on the lanes put the records by key into
    // temporary files, and write them to their files once the text has ended; the maker makes
    // the files meanwhile.
    for (const std::unique_ptr<KeyFileLane>& lane : lanes_) lane->Defer();
    SendAll();
    deferring_ = true;
  }
  keys_.emplace_back();
  keyTexts_.push_back({std::string(key), BaseFor(key)});
  return table_.Add(key, hash);
}

void KeyedFiles::ShareKeys() {
  // Copies grow by an eighth at least, so that copying costs a few times the table at most; and
  // a table too large to copy lightly is not copied.
  constexpr std::size_t kLeastNew = 64;
  constexpr std::size_t kMostShared = std::size_t{1} << 18;
  const std::size_t known = known_ ? known_->Size() : 0;
  if (table_.Size() <= kMostShared && table_.Size() >= known + std::max(kLeastNew, known / 8)) {
    known_ = std::make_shared<const KeyTable>(table_);
  }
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

void KeyedFiles::StartFile(std::size_t k) {
  Key& key = keys_[k];
  ++key.files;
  name_.clear();
  for (const NameTemplate::Part& part : names_.parts) {
    switch (part.kind) {
      case NameTemplate::Part::Kind::text:
        name_ += part.text;
        break;
      case NameTemplate::Part::Kind::number:
        name_ += NumberText(firstNumber_ + key.files - 1, digits_);
        break;
      case NameTemplate::Part::Kind::key:
      case NameTemplate::Part::Kind::title:
        name_ += keyTexts_[k].base;
        break;
    }
  }
  while (name_.starts_with('/')) name_.erase(0, 1);
  path_ = directory_ + "/" + name_;
  if (!Insert(usedNames_, name_)) {
    throw Failure(QuotedName(path_) + " would hold the records of two keys: the name needs " +
                  "a character between {key} and {n}");
  }
  key.inFile = 0;
  key.fileBytes = header_.size();
  if (pass_ == Pass::count) {
    key.created = true;
  } else if (directoryError_ != 0) {
    FailToCreateFile(path_, directoryError_);
  }
  if (pass_ == Pass::write && !directoryOpened_) {
    // Made with the first file: a run refused before it (a header without the key's field)
    // leaves no empty folder behind.
    if (const int error = MakeDirectories(directory_)) FailToCreateFile(path_, error);
  }
  if (pass_ != Pass::count && !directoryOpened_) {
    OpenAndLockDirectory(name_);
    // New files are made ahead only in a folder no other run writes into.
    if (pass_ == Pass::write && folderLocked_) {
      maker_ = std::make_unique<KeyFileMaker>(directory_fd_.Get(), MakerThreads());
    }
    for (const std::unique_ptr<KeyFileLane>& lane : lanes_) {
      lane->PlaceFiles({directory_fd_.IsOpen() ? directory_fd_.Get() : AT_FDCWD,
                        directory_fd_.IsOpen() ? directory_ + "/" : "", textFile_, folderLocked_,
                        header_, maker_.get()});
    }
  }
  if (pass_ == Pass::count) {
    // named and counted only
  } else if (pass_ == Pass::look) {
    key.created = true;
    if (!directory_fd_.IsOpen()) {
      if (name_.find('/') != std::string::npos) FailToCreateFile(path_, ENOENT);
      if (name_.size() > NAME_MAX) FailToCreateFile(path_, ENAMETOOLONG);
    } else if (folder_->Holds(name_.c_str())) {
      ProbePieceFile(directory_fd_.Get(), name_.c_str(), path_, textFile_);
      key.created = false;
    } else {
      const std::size_t slash = name_.rfind('/');
      if (name_.size() - (slash == std::string::npos ? 0 : slash + 1) > NAME_MAX) {
        FailToCreateFile(path_, ENAMETOOLONG);
      }
      if (!folderChecked_) {
        const std::string folder = slash == std::string::npos ? "." : name_.substr(0, slash);
        if (::faccessat(directory_fd_.Get(), folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
          FailToCreateFile(path_, errno);
        }
        folderChecked_ = true;
      }
    }
  } else {
    // Named here, in the order of the text; the key's lane creates it.
    LaneOf(k).Begin(SlotOf(k), directory_fd_.IsOpen() ? name_ : path_, begun_++);
    if (control_.onFileWritten) control_.onFileWritten(path_);
  }
  if (key.created) ++filesCreated_;
  if (firstPath_.empty()) firstPath_ = path_;
  lastPath_ = path_;
  ++progress_.filesWritten;
}

bool KeyedFiles::Full(const Key& key, std::uint64_t size) const {
  return key.files > 0 && ((piecesPerFile_ > 0 && key.inFile >= piecesPerFile_) ||
                           (bytesPerFile_ > 0 && key.inFile > 0 &&
                            (size == kUnknownSize || key.fileBytes + size > bytesPerFile_)));
}

void KeyedFiles::Place(std::size_t k, std::uint64_t size) {
  Key& key = keys_[k];
  if (key.files == 0 || Full(key, size)) StartFile(k);
  ++key.records;
  ++key.inFile;
  if (size != kUnknownSize) key.fileBytes += size;
}

std::uint32_t KeyedFiles::PlaceMany(std::size_t k, std::span<const KeyedBatch::Record> records) {
  Place(k, records.front().size);
  Key& key = keys_[k];
  std::uint32_t placed = 1;
  if (piecesPerFile_ == 0 && bytesPerFile_ == 0) {
    placed = static_cast<std::uint32_t>(records.size());  // one file holds them all
    key.records += placed - 1;
    key.inFile += placed - 1;
    return placed;
  }
  for (; placed < records.size() && !Full(key, records[placed].size); ++placed) {
    ++key.records;
    ++key.inFile;
    key.fileBytes += records[placed].size;
  }
  return placed;
}

void KeyedFiles::SendAll() {
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) lane->Send();
}

void KeyedFiles::RaiseLaneFailure() {
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) {
    if (const std::exception_ptr failure = lane->Failure()) std::rethrow_exception(failure);
  }
}

void KeyedFiles::WaitForLanes() {
  std::vector<std::pair<std::int64_t, CreatedFile>> created;
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) {
    lane->Wait();
    for (auto& each : lane->TakeCreated()) created.push_back(std::move(each));
  }
  if (maker_ != nullptr) maker_->RemoveUntaken();  // a stop, or a failure, left them out
  if (control_.createdFiles == nullptr) return;
  std::sort(created.begin(), created.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [order, file] : created) control_.createdFiles->push_back(std::move(file));
}

bool KeyedFiles::Records(const KeyedBatch& batch) {
  RaiseLaneFailure();
  // Each group's key: most were found by the worker that grouped the batch, in the copy of the
  // table it was given (KnownKeys); the rest are looked up here, a few groups ahead, since with
  // many keys the table lies far beyond the caches.
  constexpr std::size_t kAhead = 32;
  const std::vector<KeyedBatch::Group>& groups = batch.Groups();
  auto keys = std::make_shared<std::vector<std::uint32_t>>(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g + kAhead < groups.size() && groups[g + kAhead].known == KeyTable::kNone) {
      table_.Prefetch(groups[g + kAhead].hash);
    }
    (*keys)[g] = groups[g].known != KeyTable::kNone
                     ? groups[g].known
                     : static_cast<std::uint32_t>(KeyIndex(batch.KeyOf(groups[g]), groups[g].hash));
  }
  // A group goes to its key's current file by the batch as a whole; where caps may cut it, or
  // nothing writes, it is placed record by record.
  const bool whole = pass_ == Pass::write && piecesPerFile_ == 0 && bytesPerFile_ == 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!whole) {
      placeApart_.push_back({g, (*keys)[g]});
      (*keys)[g] = KeyFileLane::kElsewhere;
      continue;
    }
    // A key the workers knew has its file: begun when the key first came. Nothing else is
    // counted here, nothing asks; so a batch of known keys looks at no key's counts, which with
    // many keys lie beyond the caches.
    if (groups[g].known != KeyTable::kNone) continue;
    Key& key = keys_[(*keys)[g]];
    if (key.files == 0) StartFile((*keys)[g]);  // begun before the batch's records come
  }
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) {
    batch.Hold();
    lane->Batch(batch, keys);
  }
  for (const auto& [g, k] : placeApart_) {
    const std::span<const KeyedBatch::Record> records = batch.RecordsOf(groups[g]);
    for (std::uint32_t at = 0; at < records.size();) {
      const std::uint32_t placed = PlaceMany(k, records.subspan(at));
      if (pass_ == Pass::write) LaneOf(k).Records(SlotOf(k), batch, groups[g].first + at, placed);
      at += placed;
    }
  }
  placeApart_.clear();
  SendAll();
  ShareKeys();
  return true;
}

bool KeyedFiles::BeginRecord(std::string_view key, std::uint64_t size) {
  if (control_.StopRequested()) return false;
  RaiseLaneFailure();
  current_ = KeyIndex(key, KeyHash(key));
  Place(current_, size);
  currentSized_ = size != kUnknownSize;
  return true;
}

void KeyedFiles::RecordBytes(std::string_view bytes) {
  if (!currentSized_) keys_[current_].fileBytes += bytes.size();
  if (pass_ != Pass::write) return;
  // A large record streams through its lane in bounded memory.
  constexpr std::size_t kAhead = std::size_t{4} << 20;
  KeyFileLane& lane = LaneOf(current_);
  lane.RecordBytes(SlotOf(current_), bytes);
  lane.Send(kAhead);
}

void KeyedFiles::EndRecord() {
  if (pass_ != Pass::write) return;
  LaneOf(current_).EndRecord(SlotOf(current_));
  LaneOf(current_).Send();
}

void KeyedFiles::Finish() {
  if (pass_ != Pass::write) return;
  if (deferring_) {
    for (const std::unique_ptr<KeyFileLane>& lane : lanes_)
      lane->RunDeferred(control_.stopRequested);
    SendAll();
  }
  if (deferring_ && control_.StopRequested()) {
    FinishAtStop();
    return;
  }
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) lane->FinishAll(false);
  WaitForLanes();
  RaiseLaneFailure();
}

void KeyedFiles::FinishAtStop() {
  if (pass_ != Pass::write) return;
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) lane->FinishAll(true);
  WaitForLanes();
}

void KeyedFiles::AddBytesRead(std::size_t count, std::optional<std::uint64_t> ofFile) {
  progress_.bytesRead = ofFile.value_or(progress_.bytesRead + count);
  if (control_.onProgress) control_.onProgress(progress_);
}

SaveResult KeyedFiles::Result(bool stopped) const {
  std::int64_t created = filesCreated_;
  for (const std::unique_ptr<KeyFileLane>& lane : lanes_) created += lane->FilesCreated();
  return {progress_.filesWritten, created, stopped, {}, 0};
}

std::vector<KeyedFiles::KeyCount> KeyedFiles::Keys() const {
  std::vector<KeyCount> counts;
  counts.reserve(keys_.size());
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    counts.push_back({keyTexts_[k].text, keys_[k].records, keys_[k].files});
  }
  return counts;
}

}  // namespace varkello
