// The line pattern over PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/cut/line_pattern.h"

#include <pcre2.h>

#include <cctype>
#include <new>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/utf8_rules.h"

namespace varkello {
namespace {

// Characters, not bytes, before offset: what a user counts in the pattern.
std::size_t CharacterPosition(std::string_view pattern, std::size_t offset) {
  std::size_t characters = 1;
  for (std::size_t i = 0; i < offset && i < pattern.size(); ++i) {
    if (!IsUtf8Continuation(static_cast<unsigned char>(pattern[i]))) ++characters;
  }
  return characters;
}

std::string LibraryMessage(int errorCode) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
  if (length < 0) return "error " + std::to_string(errorCode);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// The bound of a match, in the two ways the library counts. The interpreter counts every step it
// may backtrack to: 3 million take at most about 0.06 s here. The compiled code counts far fewer of them
// (about one where a match may start or a group is entered), and between two counts may scan the
// rest of the line: so its count is bounded by the steps over the line's length, about 0.05 s.
// A match that reaches the compiled code's bound, or runs out of its stack, is tried again by the
// interpreter, which decides: a match that needs many counts but few steps (a group repeated over
// a long line) still succeeds.
constexpr std::uint32_t kInterpreterSteps = 3'000'000;
constexpr std::uint32_t kInterpreterHeapKibibytes = 256 << 10;
constexpr double kCompiledByteSteps = 150e6;
constexpr std::uint32_t kCompiledLeastCounts = 100;
constexpr std::uint32_t kCompiledMostCounts = 5'000'000;

std::uint32_t CompiledCountsFor(std::size_t lineLength) {
  const double counts = kCompiledByteSteps / static_cast<double>(lineLength + 1);
  if (counts >= kCompiledMostCounts) return kCompiledMostCounts;
  if (counts <= kCompiledLeastCounts) return kCompiledLeastCounts;
  return static_cast<std::uint32_t>(counts);
}

bool RanPastItsBound(int result) {
  return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT ||
         result == PCRE2_ERROR_HEAPLIMIT || result == PCRE2_ERROR_JIT_STACKLIMIT;
}

unsigned char OtherAsciiCase(unsigned char byte) {
  if (std::isupper(byte) != 0 && byte < 0x80) return static_cast<unsigned char>(std::tolower(byte));
  if (std::islower(byte) != 0 && byte < 0x80) return static_cast<unsigned char>(std::toupper(byte));
  return byte;
}

}  // namespace

void LinePattern::MatchDataDeleter::operator()(pcre2_match_data* data) const {
  pcre2_match_data_free(data);
}

void LinePattern::ContextDeleter::operator()(pcre2_match_context* context) const {
  pcre2_match_context_free(context);
}

void LinePattern::StackDeleter::operator()(pcre2_jit_stack* stack) const {
  pcre2_jit_stack_free(stack);
}

LinePattern::LinePattern(std::string_view pattern) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // Invalid UTF-8 in a line fails no match; the pattern itself must be valid.
  constexpr std::uint32_t kOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                       pattern.size(), kOptions, &errorCode, &errorOffset, nullptr);
  if (compiled == nullptr) {
    throw Failure("Bad pattern at character " +
                  std::to_string(CharacterPosition(pattern, errorOffset)) + ": " +
                  LibraryMessage(errorCode));
  }
  // Without a compiler for this processor the interpreter matches the same lines, only slower;
  // so it does for a pattern that opts out of compiling, with (*NO_JIT), which the library
  // "compiles" without error and without code.
  std::size_t jitSize = 0;
  jit_ = pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE) == 0 &&
         pcre2_pattern_info(compiled, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
  code_.reset(compiled, [](const pcre2_code* code) {
    pcre2_code_free(const_cast<pcre2_code*>(code));
  });
  MakeMatchState();
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &groups_);

  // The library's own analysis: a pattern anchored at the line's start whose first character is
  // one fixed byte. A caseless one is recorded in one case only, and only where its other case
  // is ASCII too, so both ASCII cases stand for it.
  std::uint32_t allOptions = 0;
  std::uint32_t firstType = 0;
  std::uint32_t firstUnit = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_ALLOPTIONS, &allOptions);
  pcre2_pattern_info(code_.get(), PCRE2_INFO_FIRSTCODETYPE, &firstType);
  pcre2_pattern_info(code_.get(), PCRE2_INFO_FIRSTCODEUNIT, &firstUnit);
  if ((allOptions & PCRE2_ANCHORED) != 0 && firstType == 1 && firstUnit != '\n' &&
      firstUnit != '\r' && firstUnit != 0 && firstUnit < 0x100) {
    firstByte_ = static_cast<unsigned char>(firstUnit);
    firstByteOtherCase_ = OtherAsciiCase(firstByte_);
  }
}

LinePattern::LinePattern(const LinePattern& other)
    : code_(other.code_),
      jit_(other.jit_),
      groups_(other.groups_),
      firstByte_(other.firstByte_),
      firstByteOtherCase_(other.firstByteOtherCase_) {
  MakeMatchState();
}

void LinePattern::MakeMatchState() {
  interpreterContext_.reset(pcre2_match_context_create(nullptr));
  if (!interpreterContext_) throw std::bad_alloc();
  pcre2_set_match_limit(interpreterContext_.get(), kInterpreterSteps);
  pcre2_set_depth_limit(interpreterContext_.get(), kInterpreterSteps);
  pcre2_set_heap_limit(interpreterContext_.get(), kInterpreterHeapKibibytes);
  if (jit_) {
    constexpr PCRE2_SIZE kStackStart = 32 << 10;
    constexpr PCRE2_SIZE kStackMost = 8 << 20;
    jitStack_.reset(pcre2_jit_stack_create(kStackStart, kStackMost, nullptr));
    jitContext_.reset(pcre2_match_context_create(nullptr));
    if (!jitStack_ || !jitContext_) throw std::bad_alloc();
    pcre2_jit_stack_assign(jitContext_.get(), nullptr, jitStack_.get());
  }
  matchData_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!matchData_) throw std::bad_alloc();
}

LinePattern::~LinePattern() = default;
LinePattern::LinePattern(LinePattern&&) noexcept = default;
LinePattern& LinePattern::operator=(LinePattern&&) noexcept = default;

std::optional<LinePattern::Match> LinePattern::MatchLine(std::string_view line) {
  const auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
  int result = 0;
  bool decided = false;
  if (jit_) {
    pcre2_set_match_limit(jitContext_.get(), CompiledCountsFor(line.size()));
    result = pcre2_jit_match(code_.get(), subject, line.size(), 0, 0, matchData_.get(),
                             jitContext_.get());
    decided = !RanPastItsBound(result);
  }
  if (!decided) {
    result = pcre2_match(code_.get(), subject, line.size(), 0, PCRE2_NO_JIT, matchData_.get(),
                         interpreterContext_.get());
  }
  if (result == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (RanPastItsBound(result)) throw MatchTooCostly(line);
  if (result < 0) {
    throw Failure("The pattern could not be matched against a line: " + LibraryMessage(result));
  }
  Match match;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData_.get());
  if (offsets[1] >= offsets[0]) match.whole = line.substr(offsets[0], offsets[1] - offsets[0]);
  if (groups_ > 0 && result >= 2) {
    if (offsets[2] != PCRE2_UNSET && offsets[3] >= offsets[2]) {
      match.group = line.substr(offsets[2], offsets[3] - offsets[2]);
    }
  }
  return match;
}

namespace {

// The line's first characters, enough to find it by.
std::string LineStart(std::string_view line) {
  constexpr std::size_t kShown = 40;
  if (line.size() <= kShown) return QuotedName(line);
  std::string quoted = QuotedName(line.substr(0, Utf8PrefixSize(line, kShown)));
  quoted.insert(quoted.size() - 1, "…");
  return quoted;
}

}  // namespace

MatchTooCostly::MatchTooCostly(std::string_view line)
    : Failure("The pattern is too costly for the line that begins " + LineStart(line) +
              ": a match may take about a tenth of a second a line, and this one ran longer. A "
              "pattern without repeats that can match the same text in many ways (such as .*.* "
              "or (a|a)*) matches in time") {}

std::optional<std::string> PatternError(std::string_view pattern) {
  try {
    LinePattern compiled(pattern);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return std::nullopt;
}

}  // namespace varkello
