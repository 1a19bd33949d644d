// The progress line: written with one write each, so it never mixes with other output.
#include "cli/progress_line.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "cli/interruption.h"
#include "core/base/message_catalogue.h"

namespace varkello::cli {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRefreshInterval = std::chrono::milliseconds(100);

void WriteToTerminal(const char* text, std::size_t length) {
  // A lost progress line costs nothing; the job's own result is reported elsewhere. A terminal
  // nobody reads must not hold the job, nor a stop: the line is left out when it would wait.
  pollfd room = {STDERR_FILENO, POLLOUT, 0};
  if (StopRequested().load() || ::poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0) return;
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, length);
}

}  // namespace

ProgressLine::ProgressLine(std::optional<std::uint64_t> inputSize)
    : enabled_(::isatty(STDERR_FILENO) == 1),
      inputSize_(inputSize),
      nextRefresh_(std::chrono::steady_clock::now() + kQuietStart) {}

ProgressLine::~ProgressLine() {
  static constexpr char kClearLine[] = "\r\033[K";
  if (shown_) WriteToTerminal(kClearLine, sizeof kClearLine - 1);
}

void ProgressLine::Update(std::int64_t filesWritten, std::uint64_t bytesRead) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshInterval;
  std::string line =
      "\r\033[K" + Fill(Tr("Datei %1"), {std::to_string(filesWritten)});
  if (inputSize_) {
    // A file that grows while it is read would go past 100 %.
    const std::uint64_t percent = std::min<std::uint64_t>(100, bytesRead * 100 / *inputSize_);
    line += " \xc2\xb7 " + std::to_string(percent) + " %";
  }
  WriteToTerminal(line.data(), line.size());
  shown_ = true;
}

}  // namespace varkello::cli
