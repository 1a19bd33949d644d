// Block by block deflate on the worker pool, written out in order.
#include "core/files/compress/gzip_blocks.h"

#include <zlib.h>

#include <algorithm>

#include "core/base/worker_pool.h"

namespace varkello {
namespace {

constexpr std::size_t kWindow = std::size_t{32} << 10;

// The gzip header of a stream with no name, no time and a Unix origin.
constexpr char kHeader[10] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};

void AppendLittleEndian(std::string& to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

struct GzipBlocks::Block {
  std::string input;           // the dictionary, then the block's bytes
  std::size_t dictionary = 0;  // bytes of it
  bool last = false;
  int level = Z_DEFAULT_COMPRESSION;
  std::string output;  // raw deflate
  unsigned long crc = 0;
  std::string failure;  // the library's reason, when it failed
};

namespace {

// Deflates one block: ended by a sync flush so that the next block's output follows on a byte,
// or, for the last, as the end of the stream.
void Deflate(GzipBlocks::Block& block) {
  z_stream stream{};
  if (deflateInit2(&stream, block.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    block.failure = "deflateInit2 failed";
    return;
  }
  const auto* data = reinterpret_cast<const Bytef*>(block.input.data());
  if (block.dictionary > 0) {
    deflateSetDictionary(&stream, data, static_cast<uInt>(block.dictionary));
  }
  const std::size_t size = block.input.size() - block.dictionary;
  block.crc = crc32(0, data + block.dictionary, static_cast<uInt>(size));
  stream.next_in = const_cast<Bytef*>(data + block.dictionary);
  stream.avail_in = static_cast<uInt>(size);
  block.output.resize(deflateBound(&stream, static_cast<uLong>(size)) + 16);
  std::size_t made = 0;
  const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(block.output.data() + made);
    stream.avail_out = static_cast<uInt>(block.output.size() - made);
    const int result = deflate(&stream, flush);
    made = block.output.size() - stream.avail_out;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && result != Z_BUF_ERROR) {
      block.failure = stream.msg != nullptr ? stream.msg : "deflate failed";
      break;
    }
    // A sync flush is complete once the output had room to spare.
    if (!block.last && stream.avail_in == 0 && stream.avail_out > 0) break;
    if (stream.avail_out == 0) block.output.resize(block.output.size() * 2);
  }
  block.output.resize(made);
  deflateEnd(&stream);
}

}  // namespace

GzipBlocks::GzipBlocks(int level)
    : level_(level == 0 ? Z_DEFAULT_COMPRESSION : level),
      mostInFlight_(2 * WorkerPool::Workers()) {}

GzipBlocks::~GzipBlocks() = default;  // blocks still in flight keep themselves alive

void GzipBlocks::Add(std::string_view bytes, const CompressedOut& out) {
  while (!bytes.empty()) {
    if (pending_.capacity() < kBlock) pending_.reserve(kBlock);
    const std::size_t take = std::min(bytes.size(), kBlock - pending_.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() == kBlock) Submit(false, out);
  }
}

void GzipBlocks::Submit(bool last, const CompressedOut& out) {
  auto block = std::make_shared<Block>();
  block->input.reserve(dictionary_.size() + pending_.size());
  block->input.append(dictionary_).append(pending_);
  block->dictionary = dictionary_.size();
  block->last = last;
  block->level = level_;
  const std::string_view all(block->input);
  dictionary_.assign(all.substr(all.size() - std::min(all.size(), kWindow)));
  pending_.clear();
  auto done = std::make_shared<std::promise<void>>();
  InFlight flight{block, done->get_future()};
  WorkerPool::Shared().Run([block, done] {
    Deflate(*block);
    done->set_value();
  });
  inFlight_.push_back(std::move(flight));
  while (inFlight_.size() > mostInFlight_) WriteOldest(out);
}

void GzipBlocks::WriteOldest(const CompressedOut& out) {
  InFlight flight = std::move(inFlight_.front());
  inFlight_.pop_front();
  flight.done.wait();
  const Block& block = *flight.block;
  if (!block.failure.empty()) FailToCompress(block.failure);
  if (!headerWritten_) {
    out(std::string_view(kHeader, sizeof kHeader));
    headerWritten_ = true;
  }
  const std::size_t size = block.input.size() - block.dictionary;
  crc_ = crc32_combine(crc_, block.crc, static_cast<z_off_t>(size));
  total_ += size;
  out(block.output);
}

void GzipBlocks::Finish(const CompressedOut& out) {
  if (!headerWritten_ && inFlight_.empty()) {
    // A file of one block: deflated here, without the pool.
    Block block;
    block.input = std::move(pending_);
    block.last = true;
    block.level = level_;
    Deflate(block);
    if (!block.failure.empty()) FailToCompress(block.failure);
    std::string whole(kHeader, sizeof kHeader);
    whole.append(block.output);
    AppendLittleEndian(whole, static_cast<std::uint32_t>(block.crc));
    AppendLittleEndian(whole, static_cast<std::uint32_t>(block.input.size()));
    headerWritten_ = true;
    out(whole);
    return;
  }
  Submit(true, out);
  while (!inFlight_.empty()) WriteOldest(out);
  std::string trailer;
  AppendLittleEndian(trailer, static_cast<std::uint32_t>(crc_));
  AppendLittleEndian(trailer, static_cast<std::uint32_t>(total_));
  out(trailer);
}

}  // namespace varkello
