// One file per key: each slice of the text held until its key is read, then handed to the key's
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/piece_sink.h"
#include "core/cut/prepared_cut.h"
#include "core/shape/key_table.h"
#include "core/shape/keyed_batches.h"
#include "core/shape/record_key.h"

namespace varkello {

// Where the records of a keyed run go, each whole and in the order of the text.
class KeyedSink {
 public:
  virtual ~KeyedSink() = default;
  // The header, once, before the first record: it starts every file.
  virtual void Header(std::string_view header) = 0;
  // A record of the key begins; size is its size in bytes when known, else kUnknownSize (a
  // record larger than a key is looked for in). False refuses it: nothing more comes.
  virtual bool BeginRecord(std::string_view key, std::uint64_t size) = 0;
  virtual void RecordBytes(std::string_view bytes) = 0;
  virtual void EndRecord() = 0;
  // Records many at once, grouped by key: the batch stays valid while the sink holds it (see
  // KeyedBatch::Hold). False refuses them: nothing more comes.
  virtual bool Records(const KeyedBatch& batch) = 0;
  // Whether the run was asked to stop: no more records are read, those read already still come.
  virtual bool Stopped() const { return false; }
  // Whether the sink writes the bytes (a plan does not).
  virtual bool TakesBytes() const { return true; }
  // The keys the sink has numbered so far, or some of them, by its numbers: a worker finds the
  // keys of a batch there, and the batch's groups carry their numbers.
  virtual std::shared_ptr<const KeyTable> KnownKeys() const { return nullptr; }

  static constexpr std::uint64_t kUnknownSize = UINT64_MAX;
};

// Stands between a cut for slices and the keyed files. Whole records go into batches, whose keys
// are read on the worker pool while the batches before them are written; a slice the cut hands
// on in parts is held until its end and joins the batch with its key read, or, once kKeyWindow
// bytes of it are at hand, goes on to its file as it comes, after every batch before it. With
// header, the first slice is the header (at most 16 MiB). A slice of no bytes makes nothing, and
// with skipEmpty neither does the slice of an empty piece.
class KeyedSlices final : public PieceSink {
 public:
  // cut: the cut that delivers the slices, whose one-byte delimiter and CSV quotes let whole
  // records be taken many at once.
  KeyedSlices(RecordKey& key, bool header, bool skipEmpty, const Cut& cut, KeyedSink& records);

  bool BeginPiece() override;
  void PieceBytes(std::string_view bytes) override;
  void KeptBytes(std::string_view bytes) override;
  void EndPiece() override;
  // Whole records many at once, each found in them by the record scan and handed on where it
  // lies, unless the header is still to come.
  std::int64_t WholePiecesAtOnce() const override;
  void WholePieces(std::string_view slices, std::int64_t count) override;
  // The text has ended, or a stop came: every record read goes on to the records. False where
  // they took no more.
  bool Flush();

  // Files in turn instead of keys read from the records: the k-th record's key is the number of
  // its file, first + (k - 1) mod files, zero-padded to digits.
  void InTurn(std::int64_t files, std::int64_t first, int digits) {
    turns_ = files;
    firstTurn_ = first;
    turnDigits_ = digits;
  }

  // Files in equal parts: textBytes is the whole text's length; the records are dealt out in
  // order to parts files of as equal size as whole records allow (header left out), numbered
  // from first on without a gap, zero-padded to digits.
  void InParts(std::int64_t parts, std::uint64_t textBytes, std::int64_t first, int digits) {
    parts_ = parts;
    textBytes_ = textBytes;
    firstTurn_ = first;
    turnDigits_ = digits;
  }


  static constexpr std::size_t kKeyWindow = std::size_t{1} << 20;
  static constexpr std::size_t kLargestHeader = std::size_t{16} << 20;

 private:
  void Take(std::string_view bytes);
  // Whole records whose keys are read with their batch.
  void AddRecords(std::string_view slices, std::int64_t count);
  // A record whose key is read already; whole: as the record scan found it (see KeyedBatch).
  void AddRecord(std::string_view record, std::string_view key, bool whole = false);
  void CloseBatch();
  // The piece's own bytes, without the kept ones.
  std::string_view Content() const;
  // The key is read now: the record begins at its file with what is held.
  void StartRecord(std::uint64_t size);

  RecordKey& key_;
  bool takingHeader_;
  bool skipEmpty_;
  KeyedSink& records_;
  char delimiter_;
  int quote_;  // the CSV quote, or -1
  bool refused_ = false;
  bool firstPiece_ = true;
  std::int64_t turns_ = 0, firstTurn_ = 1, records_seen_ = 0;
  std::int64_t parts_ = 0, part_ = 0, partFiles_ = 0;
  std::uint64_t textBytes_ = 0, headerBytes_ = 0, recordsBytes_ = 0;
  std::uint64_t recordSize_ = 0;  // of the record in progress, so far
  int turnDigits_ = 0;
  std::string turnKey_;
  // The key of the record that begins now.
  std::string_view KeyOfRecord(std::string_view content);

  std::string slice_;  // the slice as held, every byte
  std::size_t contentStart_ = 0, contentEnd_ = 0;
  bool contentSeen_ = false;
  bool keptInside_ = false;  // kept bytes between the piece's own: its content is apart
  std::string content_;
  bool streaming_ = false;   // the record went on to its file; what comes follows it there

  // Each batch's own reader of keys, copied from key_ once it knows its field; then the ring.
  std::vector<std::optional<RecordKey>> readers_;
  std::unique_ptr<KeyedBatches> batches_;
};

}  // namespace varkello
