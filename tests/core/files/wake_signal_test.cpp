// The signal that breaks a run's waiting write after a stop, and nothing else the run waits in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/run/split_and_save.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unread_terminal.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;

// The system call the thread waits in, by number, as the kernel shows it; -1 while it runs.
long WaitingIn(pid_t thread) {
  std::ifstream shown("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string first;
  shown >> first;
  if (first.empty() || first == "running") return -1;
  return std::stol(first);
}

// Until the thread waits in the system call, or a bound passes (then the check that follows fails).
bool WaitUntilWaitingIn(pid_t thread, long systemCall) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (WaitingIn(thread) != systemCall) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Whether the signal waits for the thread, which blocks it.
bool HeldBlocked(pid_t thread, int signalNumber) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  bool pending = false;
  bool blocked = false;
  for (std::string line; std::getline(status, line);) {
    const bool isPending = line.rfind("SigPnd:", 0) == 0;
    if (!isPending && line.rfind("SigBlk:", 0) != 0) continue;
    const bool set = ((std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1)) & 1) != 0;
    (isPending ? pending : blocked) = set;
  }
  return pending && blocked;
}

std::atomic<int> wakesHandled = 0;
static_assert(std::atomic<int>::is_always_lock_free, "counted in a signal handler");

// A text whose second block waits for a word through a pipe, and is then a piece of 1 MiB, more
// than a terminal nobody reads takes.
class TextThroughPipe final : public TextSource {
 public:
  explicit TextThroughPipe(int readEnd) : readEnd_(readEnd) {}
  Block Next() override {
    if (!first_) {
      first_ = true;
      return {"eins.", false};
    }
    if (!held_.empty()) return {{}, true};
    char word = 0;
    while (::read(readEnd_, &word, 1) < 0 && errno == EINTR) readInterrupted = true;
    held_.assign(std::size_t{1} << 20, 'z');
    return {held_, false};
  }
  std::atomic<bool> readInterrupted = false;

 private:
  int readEnd_;
  bool first_ = false;
  std::string held_;
};

// A run on a thread that keeps the wake signal blocked, as the window's worker does: a wake sent
// while the run waits for its text leaves that wait alone, and one sent after a stop while the
// run waits to write a piece (into a terminal nobody reads) ends that write, and the run as
// stopped.
TEST(WakeSignal, BreaksOnlyAWriteThatWaits) {
  const int wake = SIGRTMIN + 1;
  struct sigaction action {};
  action.sa_handler = [](int) { wakesHandled.fetch_add(1); };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(wake, &action, nullptr), 0);  // without SA_RESTART: it breaks a wait

  testing::TempDirectory root;
  const std::string dir = root / "o";
  fs::create_directories(dir);
  testing::UnreadTerminal terminal;
  fs::create_symlink(terminal.Path(), dir + "/f2");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  TextThroughPipe text(pipeEnds[0]);

  std::atomic<bool> stop = false;
  std::atomic<pid_t> runner = 0;
  std::atomic<bool> finished = false;
  SaveResult result;
  std::thread run([&] {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, wake);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    runner = static_cast<pid_t>(::syscall(SYS_gettid));
    SaveControl control;
    control.stopRequested = &stop;
    control.wakeSignal = wake;
    result = SplitAndSave(".", text, dir, "f", "", {}, control);
    finished = true;
  });
  while (runner == 0) std::this_thread::yield();

  EXPECT_TRUE(WaitUntilWaitingIn(runner, SYS_read));
  pthread_kill(run.native_handle(), wake);
  // The signal has been handled, or is held blocked, before the text comes on: a read it broke
  // off shows. Bounded, so that a signal gone astray fails here instead of hanging.
  const auto handledBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (wakesHandled == 0 && !HeldBlocked(runner, wake) &&
         std::chrono::steady_clock::now() < handledBy) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(wakesHandled > 0 || HeldBlocked(runner, wake)) << "the wake signal went astray";
  EXPECT_EQ(::write(pipeEnds[1], "!", 1), 1);
  ::close(pipeEnds[1]);

  EXPECT_TRUE(WaitUntilWaitingIn(runner, SYS_write));
  stop = true;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!finished && std::chrono::steady_clock::now() < giveUp) {
    pthread_kill(run.native_handle(), wake);  // resent, as the window does, until the run ends
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(finished);
  terminal.HangUp();  // lets a run that was not stopped end
  run.join();
  ::close(pipeEnds[0]);

  EXPECT_FALSE(text.readInterrupted);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.filesWritten, 1);
  EXPECT_TRUE(fs::is_symlink(dir + "/f2"));  // a device is never removed
}

}  // namespace
}  // namespace varkello
