// Holding slices until their keys are read.
#include "core/shape/keyed_slices.h"

#include <algorithm>

#include "core/base/failure.h"
#include "core/cut/scan/field_scan.h"
#include "core/cut/scan/record_scan.h"
#include "core/files/piece_file_paths.h"

namespace varkello {

KeyedSlices::KeyedSlices(RecordKey& key, bool header, bool skipEmpty, const Cut& cut,
                         KeyedSink& records)
    : key_(key),
      takingHeader_(header),
      skipEmpty_(skipEmpty),
      records_(records),
      delimiter_(cut.delimiter.empty() ? '\n' : cut.delimiter[0]),
      quote_(cut.csvQuotes && cut.quote ? static_cast<unsigned char>(*cut.quote) : -1),
      readers_(KeyedBatches::Slots()),
      batches_(std::make_unique<KeyedBatches>(
          readers_.size(), [this](const KeyedBatch& batch) { return records_.Records(batch); })) {}

std::int64_t KeyedSlices::WholePiecesAtOnce() const {
  return refused_ || takingHeader_ ? 0 : INT64_MAX;
}

void KeyedSlices::WholePieces(std::string_view slices, std::int64_t count) {
  if (records_.Stopped()) {
    refused_ = true;  // the cut begins the rest as a piece, and hears so
    return;
  }
  // The first record names the separator where none was given, and files in turn or in parts
  // key each record by its place in the text: those are keyed here, one by one.
  constexpr std::size_t kBatch = 256;
  RecordField places[kBatch];
  while (count > 0 && !refused_ && (firstPiece_ || turns_ > 0 || parts_ > 0)) {
    const std::size_t most = firstPiece_ ? 1 : kBatch;
    const std::size_t found =
        ScanRecordFields(slices, FieldScanRule{delimiter_, ',', quote_, 0},
                         {places, static_cast<std::size_t>(std::min<std::int64_t>(count, most))});
    if (found == 0) break;  // cannot be: the slices are whole records
    std::size_t from = 0;
    for (std::size_t i = 0; i < found && !refused_; ++i) {
      const std::string_view record = slices.substr(from, places[i].end - from);
      from = places[i].end;
      if (skipEmpty_ && record.size() == 1) continue;  // the delimiter alone
      const std::string_view content = record.substr(0, record.size() - 1);
      if (firstPiece_) {
        key_.FirstPiece(content, false);
        firstPiece_ = false;
      }
      AddRecord(record, KeyOfRecord(content), true);
      recordsBytes_ += record.size();
    }
    slices.remove_prefix(from);
    count -= static_cast<std::int64_t>(found);
  }
  if (count > 0 && !refused_) AddRecords(slices, count);
}

void KeyedSlices::AddRecords(std::string_view slices, std::int64_t count) {
  constexpr std::size_t kBatchBytes = KeyedBatches::kBatchBytes;
  while (count > 0 && !refused_) {
    KeyedBatch& batch = batches_->Open();
    const std::size_t room = kBatchBytes > batch.Size() ? kBatchBytes - batch.Size() : 0;
    if (slices.size() <= room) {
      batch.AddRecords(slices, count);
      if (batch.Size() >= kBatchBytes) CloseBatch();
      return;
    }
    // As many records as the batch has room for; a record larger than a batch, alone.
    RecordScan scan = ScanWholePieces(slices.substr(0, room), delimiter_, quote_, count);
    if (scan.pieces == 0) {
      if (!batch.Empty()) {
        CloseBatch();
        continue;
      }
      scan = ScanWholePieces(slices, delimiter_, quote_, 1);
    }
    batch.AddRecords(slices.substr(0, scan.end), scan.pieces);
    slices.remove_prefix(scan.end);
    count -= scan.pieces;
    CloseBatch();
  }
}

void KeyedSlices::AddRecord(std::string_view record, std::string_view key, bool whole) {
  KeyedBatch& batch = batches_->Open();
  batch.AddRecord(record, key, whole);
  if (batch.Size() >= KeyedBatches::kBatchBytes) CloseBatch();
}

void KeyedSlices::CloseBatch() {
  std::optional<RecordKey>& reader = readers_[batches_->OpenSlot()];
  // Copied here, not on the worker: key_ is this thread's; and once it knows its field.
  if (!reader && !firstPiece_) reader.emplace(key_);
  const std::optional<FieldScanRule> field =
      turns_ == 0 && parts_ == 0 ? key_.FieldRule(delimiter_, quote_) : std::nullopt;
  const FieldScanRule records{delimiter_, ',', quote_, 0};
  const bool skipEmpty = skipEmpty_;
  std::shared_ptr<const KeyTable> known = records_.KnownKeys();
  if (!batches_->Close([this, field, records, skipEmpty, known = std::move(known)](
                           KeyedBatch& batch, std::size_t slot) {
        batch.GroupByKey(readers_[slot] ? &*readers_[slot] : nullptr, field, records, skipEmpty,
                         known.get());
      })) {
    refused_ = true;
  }
}

bool KeyedSlices::Flush() {
  CloseBatch();
  if (!batches_->DeliverAll()) refused_ = true;
  return !refused_;
}

bool KeyedSlices::BeginPiece() {
  if (refused_ || records_.Stopped()) {
    refused_ = true;
    return false;
  }
  recordSize_ = 0;
  slice_.clear();
  content_.clear();
  contentStart_ = contentEnd_ = 0;
  contentSeen_ = keptInside_ = streaming_ = false;
  return true;
}

std::string_view KeyedSlices::Content() const {
  if (keptInside_) return content_;
  return std::string_view(slice_).substr(contentStart_, contentEnd_ - contentStart_);
}

void KeyedSlices::Take(std::string_view bytes) {
  recordSize_ += bytes.size();
  if (streaming_) {
    if (records_.TakesBytes()) records_.RecordBytes(bytes);
    return;
  }
  slice_.append(bytes);
  if (takingHeader_) {
    if (slice_.size() > kLargestHeader) {
      throw Failure("The first piece is too large for a header: more than 16 MiB");
    }
    return;
  }
  if (slice_.size() >= kKeyWindow && !firstPiece_) StartRecord(KeyedSink::kUnknownSize);
}

void KeyedSlices::PieceBytes(std::string_view bytes) {
  if (refused_ || bytes.empty()) return;
  if (!streaming_) {
    if (!contentSeen_) contentStart_ = slice_.size();
    if (contentSeen_ && contentEnd_ != slice_.size() && !keptInside_) {
      keptInside_ = true;  // a doubled quote came out between: the content is gathered apart
      content_.assign(slice_, contentStart_, contentEnd_ - contentStart_);
    }
    if (keptInside_) content_.append(bytes);
    contentSeen_ = true;
    Take(bytes);
    contentEnd_ = slice_.size();
    return;
  }
  Take(bytes);
}

void KeyedSlices::KeptBytes(std::string_view bytes) {
  if (refused_ || bytes.empty()) return;
  Take(bytes);
}

std::string_view KeyedSlices::KeyOfRecord(std::string_view content) {
  if (parts_ > 0) {
    // The part of the body the record begins in; a record larger than a part leaves parts
    // without a start, which make no file and take no number.
    const std::uint64_t body = textBytes_ > headerBytes_ ? textBytes_ - headerBytes_ : 1;
    // In long double, whose 64-bit mantissa holds any offset times any count exactly enough.
    const auto part = static_cast<std::int64_t>(static_cast<long double>(recordsBytes_) *
                                                static_cast<long double>(parts_) /
                                                static_cast<long double>(body));
    if (partFiles_ == 0 || part > part_) {
      part_ = part;
      ++partFiles_;
      turnKey_ = NumberText(firstTurn_ + partFiles_ - 1, turnDigits_);
    }
    return turnKey_;
  }
  if (turns_ == 0) return key_.KeyOf(content);
  turnKey_ = NumberText(firstTurn_ + records_seen_++ % turns_, turnDigits_);
  return turnKey_;
}

void KeyedSlices::StartRecord(std::uint64_t size) {
  if (firstPiece_) {
    key_.FirstPiece(Content(), false);  // the separator, where none was given
    firstPiece_ = false;
  }
  if (size != KeyedSink::kUnknownSize) {
    AddRecord(slice_, KeyOfRecord(Content()));  // whole: it joins the batch
    slice_.clear();
    return;
  }
  // Too large to hold: it goes on as it comes, once every record before it has.
  if (!Flush()) return;
  if (!records_.BeginRecord(KeyOfRecord(Content()), size)) {
    refused_ = true;
    return;
  }
  streaming_ = true;
  if (records_.TakesBytes() && !slice_.empty()) records_.RecordBytes(slice_);
  slice_.clear();
}

void KeyedSlices::EndPiece() {
  if (refused_) return;
  if (takingHeader_) {
    takingHeader_ = false;
    key_.FirstPiece(Content(), true);
    firstPiece_ = false;
    headerBytes_ = slice_.size();
    records_.Header(slice_);
    return;
  }
  if (!streaming_) {
    if (slice_.empty() || (skipEmpty_ && !contentSeen_)) return;  // nothing, or left out
    StartRecord(slice_.size());
    recordsBytes_ += recordSize_;
    return;
  }
  streaming_ = false;
  records_.EndRecord();
  recordsBytes_ += recordSize_;
}

}  // namespace varkello
