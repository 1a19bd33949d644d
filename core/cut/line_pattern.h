// A regular expression that lines of the text are matched against, compiled once (and to machine
// code where the processor allows) for a run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/failure.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace varkello {

// A pattern in the syntax of Perl-compatible regular expressions, which takes what `grep -E`
// takes, matched against one line at a time without its line break, so that ^ and $ anchor at the
// line. Lines are read as UTF-8 (character classes such as \w know letters beyond ASCII); bytes
// that are no valid UTF-8 match no character, and the rest of the line is matched as usual.
class LinePattern {
 public:
  // Fails with "Bad pattern at character N: <the library's reason>" (N counted from 1).
  explicit LinePattern(std::string_view pattern);
  ~LinePattern();
  LinePattern(LinePattern&&) noexcept;
  LinePattern& operator=(LinePattern&&) noexcept;
  // A copy shares the compiled code, which is only read, and has a match state of its own: so a
  // pattern is compiled once and matched by several passes, on several threads.
  LinePattern(const LinePattern& other);
  LinePattern& operator=(const LinePattern&) = delete;

  struct Match {
    // The first capture group's text, when the pattern has one and it took part in the match.
    std::optional<std::string_view> group;
    std::string_view whole;  // what the whole pattern matched
  };
  // Whether line (without its break) matches; views point into line. Every match ends within a
  // bound of about a tenth of a second here, whatever the pattern and the line: one that runs past
  // it fails with MatchTooCostly.
  std::optional<Match> MatchLine(std::string_view line);
  // Whether the pattern has a capture group.
  bool HasGroup() const { return groups_ > 0; }

  // What a line must start with to match: the pattern is anchored at the line's start and its
  // first character is fixed to one byte (or its other ASCII case). 0: no such byte; any line
  // may match.
  unsigned char FirstByte() const { return firstByte_; }
  unsigned char FirstByteOtherCase() const { return firstByteOtherCase_; }

 private:
  struct MatchDataDeleter {
    void operator()(pcre2_real_match_data_8* data) const;
  };
  struct ContextDeleter {
    void operator()(pcre2_real_match_context_8* context) const;
  };
  struct StackDeleter {
    void operator()(pcre2_real_jit_stack_8* stack) const;
  };
  // The match data, the stack and the bounds of this copy.
  void MakeMatchState();

  std::shared_ptr<const pcre2_real_code_8> code_;
  std::unique_ptr<pcre2_real_match_data_8, MatchDataDeleter> matchData_;
  // The compiled code's own stack, larger than the library's default, so that a long line does
  // not run it out.
  std::unique_ptr<pcre2_real_jit_stack_8, StackDeleter> jitStack_;
  // The compiled code's bound, set anew for each line, and the interpreter's.
  std::unique_ptr<pcre2_real_match_context_8, ContextDeleter> jitContext_;
  std::unique_ptr<pcre2_real_match_context_8, ContextDeleter> interpreterContext_;
  bool jit_ = false;
  std::uint32_t groups_ = 0;
  unsigned char firstByte_ = 0;
  unsigned char firstByteOtherCase_ = 0;
};

// A line's match ran past the bound every match keeps to: the pattern backtracks too much on it.
// Its message names the line by its start.
class MatchTooCostly : public Failure {
 public:
  explicit MatchTooCostly(std::string_view line);
};

// The pattern's failure to compile, as LinePattern fails with it; nothing for a good pattern.
std::optional<std::string> PatternError(std::string_view pattern);

}  // namespace varkello
