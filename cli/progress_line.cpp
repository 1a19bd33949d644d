// The progress line: written with one write each, so it never mixes with other output.
#include "cli/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace varkello::cli {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRefreshInterval = std::chrono::milliseconds(100);

void WriteToTerminal(const char* text, std::size_t length) {
  // A lost progress line costs nothing; the job's own result is reported elsewhere.
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, length);
}

}  // namespace

ProgressLine::ProgressLine()
    : enabled_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      nextRefresh_(start_ + kQuietStart) {}

ProgressLine::~ProgressLine() {
  static constexpr char kClearLine[] = "\r\033[K";
  if (shown_) WriteToTerminal(kClearLine, sizeof kClearLine - 1);
}

void ProgressLine::Update(std::int64_t written, std::int64_t total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshInterval;
  char line[96];
  const int length = std::snprintf(line, sizeof line, "\r\033[KDatei %lld von %lld",
                                   static_cast<long long>(written), static_cast<long long>(total));
  if (length > 0) WriteToTerminal(line, static_cast<std::size_t>(length));
  shown_ = true;
}

}  // namespace varkello::cli
