// The line cut: a scan for lines that may match, the pattern on those, the pieces around them.
#include "core/cut/line_splitter.h"

#include <algorithm>
#include <cstring>

#include "core/base/failure.h"

namespace varkello {
namespace {

constexpr const char* kLineTooLong =
    "A line longer than 16 MiB may match the pattern: lines are matched whole, and one this long "
    "cannot be";
constexpr std::size_t kUnknown = std::string_view::npos - 1;

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

std::size_t Find(std::string_view block, char byte, std::size_t at) {
  const void* found = std::memchr(block.data() + at, byte, block.size() - at);
  if (found == nullptr) return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
}

std::string_view WithoutBlanks(std::string_view line) {
  while (!line.empty() && IsTrimmedSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsTrimmedSpace(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

void LineSplitter::TwoBytes::NewBlock() { nextA_ = nextB_ = kUnknown; }

std::size_t LineSplitter::TwoBytes::From(std::string_view block, std::size_t at) {
  if (nextA_ == kUnknown || nextA_ < at) nextA_ = Find(block, a_, at);
  if (a_ == b_) return nextA_;
  if (nextB_ == kUnknown || nextB_ < at) nextB_ = Find(block, b_, at);
  return std::min(nextA_, nextB_);
}

LineSplitter::LineSplitter(const LinePattern& pattern, LineRule::Where where, bool csvQuotes,
                           PieceSink& sink, const std::atomic<bool>* stop)
    : pattern_(pattern),
      after_(where == LineRule::Where::after),
      csv_(csvQuotes),
      sink_(sink),
      titles_(sink.WantsTitles()),
      stop_(stop),
      starts_(static_cast<char>(pattern_.FirstByte()),
              static_cast<char>(pattern_.FirstByteOtherCase())) {}

bool LineSplitter::Feed(std::string_view block) {
  if (stopped_) return false;
  if (block.empty()) return true;
  FeedBlock(block);
  return !stopped_;
}

bool LineSplitter::Hunting() const {
  return titles_ && !firstLine_ && (after_ || !startGroup_);
}

bool LineSplitter::MayMatch(std::string_view block, std::size_t at) const {
  const auto first = static_cast<unsigned char>(block[at]);
  return pattern_.FirstByte() == 0 || first == pattern_.FirstByte() ||
         first == pattern_.FirstByteOtherCase();
}

std::size_t LineSplitter::LineEnd(std::string_view block, std::size_t at) {
  if (!csv_) return breaks_.From(block, at);
  for (std::size_t i = at; i < block.size(); ++i) {
    const char c = block[i];
    if (c == '"') {
      inQuotes_ = !inQuotes_;
    } else if (!inQuotes_ && IsBreak(c)) {
      return i;
    }
  }
  return std::string_view::npos;
}

void LineSplitter::FeedBlock(std::string_view block) {
  breaks_.NewBlock();
  starts_.NewBlock();
  std::size_t at = 0;
  if (afterCarriageReturn_) {
    afterCarriageReturn_ = false;
    if (block[0] == '\n') Give(block.substr(0, ++at));
    if (endAfterBreak_) {
      endAfterBreak_ = false;
      EndPiece();
    }
  }
  // The break at end: how many bytes it takes, and whether a CR ends the block.
  auto breakAt = [&](std::size_t end) -> std::string_view {
    if (block[end] == '\r') {
      if (end + 1 == block.size()) {
        afterCarriageReturn_ = true;
      } else if (block[end + 1] == '\n') {
        return block.substr(end, 2);
      }
    }
    return block.substr(end, 1);
  };
  const bool skipping = !csv_ && pattern_.FirstByte() != 0;
  while (at < block.size() && !stopped_) {
    if (open_ != OpenLine::none) {  // a line an earlier block began
      const std::size_t end = LineEnd(block, at);
      if (end == std::string_view::npos) {
        if (open_ == OpenLine::held) {
          Hold(block.substr(at));
        } else {
          Give(block.substr(at));
        }
        return;
      }
      const std::string_view lineBreak = breakAt(end);
      if (open_ == OpenLine::held) {
        line_.append(block.substr(at, end - at));
        open_ = OpenLine::none;
        LineDone(line_, lineBreak, openMayMatch_);
        line_.clear();
      } else {
        open_ = OpenLine::none;
        Give(block.substr(at, end - at));
        Give(lineBreak);
      }
      at = end + lineBreak.size();
      continue;
    }
    // Here a line starts. Lines that cannot match and name nothing stream on untouched.
    if (skipping && !Hunting()) {
      std::size_t next = starts_.From(block, at);
      while (next != std::string_view::npos && next > at && !IsBreak(block[next - 1])) {
        next = starts_.From(block, next + 1);
      }
      if (next == std::string_view::npos) {
        Give(block.substr(at));
        if (block.back() == '\r') {
          afterCarriageReturn_ = true;
        } else if (block.back() != '\n') {
          open_ = OpenLine::passing;
        }
        return;
      }
      Give(block.substr(at, next - at));
      at = next;
    }
    const bool mayMatch = MayMatch(block, at);
    const std::size_t end = LineEnd(block, at);
    if (end == std::string_view::npos) {
      openMayMatch_ = mayMatch;
      if (mayMatch || Hunting()) {
        open_ = OpenLine::held;
        line_.clear();
        Hold(block.substr(at));
      } else {
        open_ = OpenLine::passing;
        Give(block.substr(at));
      }
      return;
    }
    const std::string_view lineBreak = breakAt(end);
    LineDone(block.substr(at, end - at), lineBreak, mayMatch);
    at = end + lineBreak.size();
  }
}

void LineSplitter::Hold(std::string_view bytes) {
  line_.append(bytes);
  if (line_.size() <= kLongestLine) return;
  if (openMayMatch_) throw Failure(kLineTooLong);
  // Held only to name the piece: its start names it, and the rest streams on.
  NoteLine(std::string_view(line_).substr(0, kLongestTitle));
  Give(line_);
  line_.clear();
  open_ = OpenLine::passing;
}

void LineSplitter::LineDone(std::string_view line, std::string_view lineBreak, bool mayMatch) {
  std::optional<LinePattern::Match> match;
  // Refused wherever the blocks happen to end: a text is cut the same from a file or a pipe.
  if (mayMatch && line.size() > kLongestLine) throw Failure(kLineTooLong);
  if (mayMatch) {
    match = pattern_.MatchLine(line);
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) {
      stopped_ = true;
      return;
    }
  }
  if (!after_ && match) {
    if (begun_) EndPiece();  // a text that starts with a match has no piece before it
    if (match->group) startGroup_ = std::string(*match->group);
  }
  NoteLine(line);
  Give(line);
  Give(lineBreak);
  if (after_ && match) {
    if (match->group) endGroup_ = std::string(*match->group);
    if (afterCarriageReturn_) {
      endAfterBreak_ = true;  // an LF may still belong to the break
    } else {
      EndPiece();
    }
  }
}

void LineSplitter::NoteLine(std::string_view line) {
  if (!titles_ || firstLine_) return;
  const std::string_view words = WithoutBlanks(line);
  if (!words.empty()) firstLine_ = std::string(words.substr(0, kLongestTitle));
}

std::optional<std::string> LineSplitter::TitleNow() const {
  if (!after_ && startGroup_) return startGroup_;
  if (after_ && pattern_.HasGroup()) return std::nullopt;  // the match that ends it names it
  return firstLine_;
}

void LineSplitter::Begin() {
  if (titles_) {
    if (std::optional<std::string> title = TitleNow()) {
      sink_.Title(*title);
      titleGiven_ = true;
    }
  }
  begun_ = sink_.BeginPiece();
  stopped_ = !begun_;
}

void LineSplitter::Give(std::string_view bytes) {
  if (bytes.empty() || stopped_) return;
  if (!begun_) {
    Begin();
    if (stopped_) return;
  }
  sink_.PieceBytes(bytes);
}

void LineSplitter::EndPiece() {
  if (stopped_) return;
  if (!begun_) {
    Begin();  // an empty piece
    if (stopped_) return;
  }
  if (titles_ && !titleGiven_) {
    const std::optional<std::string>& group = after_ ? endGroup_ : startGroup_;
    sink_.Title(group ? *group : firstLine_.value_or(std::string()));
  }
  sink_.EndPiece();
  begun_ = false;
  titleGiven_ = false;
  startGroup_.reset();
  firstLine_.reset();
  endGroup_.reset();
}

bool LineSplitter::Finish() {
  if (stopped_) return false;
  if (open_ == OpenLine::held) {
    open_ = OpenLine::none;
    LineDone(line_, {}, openMayMatch_);
    line_.clear();
  }
  open_ = OpenLine::none;
  afterCarriageReturn_ = false;
  if (endAfterBreak_) {
    endAfterBreak_ = false;
    EndPiece();
  }
  // The last piece; a text that ends with a match that ends a piece has none after it.
  if (begun_) EndPiece();
  return !stopped_;
}

}  // namespace varkello
