// Holding slices until their keys are read.
#include "core/shape/keyed_slices.h"

#include <algorithm>

#include "core/base/failure.h"
#include "core/cut/scan/field_scan.h"
#include "core/files/piece_file_paths.h"

namespace varkello {

KeyedSlices::KeyedSlices(RecordKey& key, bool header, bool skipEmpty, const Cut& cut,
                         KeyedSink& records)
    : key_(key),
      takingHeader_(header),
      skipEmpty_(skipEmpty),
      records_(records),
      delimiter_(cut.delimiter.empty() ? '\n' : cut.delimiter[0]),
      quote_(cut.csvQuotes && cut.quote ? static_cast<unsigned char>(*cut.quote) : -1) {}

std::int64_t KeyedSlices::WholePiecesAtOnce() const {
  return refused_ || takingHeader_ ? 0 : INT64_MAX;
}

void KeyedSlices::WholePieces(std::string_view slices, std::int64_t count) {
  // The records and, where the key is a field, each one's key field, found a batch at a time.
  constexpr std::size_t kBatch = 256;
  RecordField places[kBatch];
  while (count > 0 && !refused_) {
    // The first record names the separator where none was given: it goes alone, its key read
    // as any record's.
    const std::optional<FieldScanRule> field = !firstPiece_ && turns_ == 0 && parts_ == 0
                                                   ? key_.FieldRule(delimiter_, quote_)
                                                   : std::nullopt;
    const std::size_t most = firstPiece_ ? 1 : kBatch;
    const std::size_t found =
        ScanRecordFields(slices, field.value_or(FieldScanRule{delimiter_, ',', quote_, 0}),
                         {places, static_cast<std::size_t>(std::min<std::int64_t>(count, most))});
    if (found == 0) break;  // cannot be: the slices are whole records
    std::size_t from = 0;
    for (std::size_t i = 0; i < found && !refused_; ++i) {
      const RecordField& place = places[i];
      const std::string_view record = slices.substr(from, place.end - from);
      from = place.end;
      if (skipEmpty_ && record.size() == 1) continue;  // the delimiter alone
      std::string_view key;
      if (firstPiece_) {
        key_.FirstPiece(record.substr(0, record.size() - 1), false);
        firstPiece_ = false;
      }
      if (!field) {
        key = KeyOfRecord(record.substr(0, record.size() - 1));
      } else if (place.fieldStart != RecordField::kNone) {
        key = key_.KeyOfField(slices.substr(place.fieldStart, place.fieldEnd - place.fieldStart),
                              place.fieldEnd + 1 == place.end);
      }
      if (!records_.BeginRecord(key, record.size())) {
        refused_ = true;
        return;
      }
      if (records_.TakesBytes()) records_.RecordBytes(record);
      records_.EndRecord();
      recordsBytes_ += record.size();
    }
    slices.remove_prefix(from);
    count -= static_cast<std::int64_t>(found);
  }
}

bool KeyedSlices::BeginPiece() {
  if (refused_) return false;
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
    if (refused_) return;
  }
  streaming_ = false;
  records_.EndRecord();
  recordsBytes_ += recordSize_;
}

}  // namespace varkello
