// Line breaking for piece files; the no-CR shortcut gives the same bytes as joining the lines.
#include "line_breaks.h"

#include <algorithm>
#include <cstring>

namespace varkello {

std::vector<std::string_view> BreakLines(std::string_view piece) {
  std::vector<std::string_view> lines;
  ForEachLine(piece, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

PieceFileBytes::PieceFileBytes(std::string_view piece, std::size_t chunkSize)
    : piece_(piece),
      chunkSize_(chunkSize),
      hasCarriageReturn_(std::memchr(piece.data(), '\r', piece.size()) != nullptr),
      done_(piece.empty()) {}

std::span<const std::string_view> PieceFileBytes::Next() {
  static constexpr std::string_view kLineFeed = "\n";
  if (done_) return {};
  if (hasCarriageReturn_) return NextConvertedChunk();
  done_ = true;
  parts_[0] = piece_;
  if (piece_.back() == '\n') return {parts_.data(), 1};
  parts_[1] = kLineFeed;
  return {parts_.data(), 2};
}

// Joining the lines with LF is the same as turning each CR LF and each lone CR into one LF, and
// ending the whole with LF. A CR and the LF after it are always consumed together, so a chunk
// never ends between them.
std::span<const std::string_view> PieceFileBytes::NextConvertedChunk() {
  buffer_.clear();
  buffer_.reserve(std::min(chunkSize_, piece_.size()) + 2);  // never more than the piece needs
  const char* const end = piece_.data() + piece_.size();
  while (at_ < piece_.size() && buffer_.size() < chunkSize_) {
    const char* from = piece_.data() + at_;
    const std::size_t room = std::min(chunkSize_ - buffer_.size(), piece_.size() - at_);
    const char* carriageReturn = static_cast<const char*>(std::memchr(from, '\r', room));
    if (carriageReturn == nullptr) {
      buffer_.append(from, room);
      at_ += room;
      continue;
    }
    buffer_.append(from, carriageReturn);
    buffer_.push_back('\n');
    const char* next = carriageReturn + 1;
    if (next < end && *next == '\n') ++next;
    at_ = static_cast<std::size_t>(next - piece_.data());
  }
  if (at_ == piece_.size()) {
    done_ = true;
    const char last = buffer_.empty() ? lastGiven_ : buffer_.back();
    if (last != '\n') buffer_.push_back('\n');
  }
  if (buffer_.empty()) return {};
  lastGiven_ = buffer_.back();
  parts_[0] = buffer_;
  return {parts_.data(), 1};
}

std::string PieceFileBytes::Joined() {
  std::string joined;
  for (auto parts = Next(); !parts.empty(); parts = Next()) {
    for (std::string_view part : parts) joined.append(part);
  }
  return joined;
}

}  // namespace varkello
