// The line pattern over PCRE2.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "core/line_pattern.h"

#include <pcre2.h>

#include <cctype>
#include <new>

#include "core/failure.h"
#include "core/utf8_rules.h"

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

unsigned char OtherAsciiCase(unsigned char byte) {
  if (std::isupper(byte) != 0 && byte < 0x80) return static_cast<unsigned char>(std::tolower(byte));
  if (std::islower(byte) != 0 && byte < 0x80) return static_cast<unsigned char>(std::toupper(byte));
  return byte;
}

}  // namespace

void LinePattern::CodeDeleter::operator()(pcre2_code* code) const { pcre2_code_free(code); }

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
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                            kOptions, &errorCode, &errorOffset, nullptr));
  if (!code_) {
    throw Failure("Bad pattern at character " +
                  std::to_string(CharacterPosition(pattern, errorOffset)) + ": " +
                  LibraryMessage(errorCode));
  }
  // Without a compiler for this processor the interpreter matches the same lines, only slower.
  jit_ = pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0;
  if (jit_) {
    constexpr PCRE2_SIZE kStackStart = 32 << 10;
    constexpr PCRE2_SIZE kStackMost = 8 << 20;
    jitStack_.reset(pcre2_jit_stack_create(kStackStart, kStackMost, nullptr));
    matchContext_.reset(pcre2_match_context_create(nullptr));
    if (!jitStack_ || !matchContext_) throw std::bad_alloc();
    pcre2_jit_stack_assign(matchContext_.get(), nullptr, jitStack_.get());
  }
  matchData_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
  if (!matchData_) throw std::bad_alloc();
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

LinePattern::~LinePattern() = default;
LinePattern::LinePattern(LinePattern&&) noexcept = default;
LinePattern& LinePattern::operator=(LinePattern&&) noexcept = default;

std::optional<LinePattern::Match> LinePattern::MatchLine(std::string_view line) {
  const auto subject = reinterpret_cast<PCRE2_SPTR>(line.data());
  const int result = jit_ ? pcre2_jit_match(code_.get(), subject, line.size(), 0, 0,
                                            matchData_.get(), matchContext_.get())
                          : pcre2_match(code_.get(), subject, line.size(), 0, 0,
                                        matchData_.get(), nullptr);
  if (result == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (result < 0) {
    throw Failure("The pattern could not be matched against a line: " + LibraryMessage(result));
  }
  Match match;
  if (groups_ > 0 && result >= 2) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(matchData_.get());
    if (offsets[2] != PCRE2_UNSET && offsets[3] >= offsets[2]) {
      match.group = line.substr(offsets[2], offsets[3] - offsets[2]);
    }
  }
  return match;
}

std::optional<std::string> PatternError(std::string_view pattern) {
  try {
    LinePattern compiled(pattern);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return std::nullopt;
}

}  // namespace varkello
