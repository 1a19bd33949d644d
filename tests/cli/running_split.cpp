// The running varkello-split of a test.
#include "tests/cli/running_split.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/process_runner.h"

namespace varkello::testing {

// Forks and execs the program, keeping only the pipe's write end in the parent. SIGPIPE is ignored
// so that writing to a program that has already ended fails the assertion in Write instead of
// killing the test.
RunningSplit::RunningSplit(const std::vector<std::string>& args,
                           const std::filesystem::path& stderrFile, const std::string& inputFile,
                           const std::string& stdoutFile) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2];
  // Close-on-exec drops the child's own copy of the write end; with it open, the program would
  // never see end of input. The dup2 copy on standard input stays open across exec.
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork");
  if (child_ == 0) {
    const int input = inputFile.empty() ? in[0] : ::open(inputFile.c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    if (std::freopen(stdoutFile.c_str(), "w", stdout) == nullptr) ::_exit(126);
    if (std::freopen(stderrFile.c_str(), "w", stderr) == nullptr) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(VARKELLO_SPLIT)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(VARKELLO_SPLIT, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  input_ = in[1];
}

RunningSplit::~RunningSplit() {
  // Closing first lets a program that reads the pipe reach its end and exit before the wait runs
  // out.
  CloseInput();
  WaitAtMost(std::chrono::seconds(30));
}

void RunningSplit::Write(std::string_view bytes) {
  ASSERT_EQ(::write(input_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void RunningSplit::CloseInput() {
  if (input_ >= 0) ::close(input_);
  // A second call, such as the destructor's, then closes nothing.
  input_ = -1;
}

void RunningSplit::Signal(int number) { ::kill(child_, number); }

void RunningSplit::Stop(int number) {
  Signal(number);
  ASSERT_TRUE(WaitUntilSignalHandled(child_, number, std::chrono::seconds(10)))
      << "the program never took signal " << number;
}

bool RunningSplit::HasEnded() {
  int status = 0;
  // A child can be reaped only once, so its status is kept and waitpid is not called again.
  if (!status_ && ::waitpid(child_, &status, WNOHANG) == child_) status_ = status;
  return status_.has_value();
}

std::optional<std::string> RunningSplit::WaitAtMost(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!HasEnded()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child_, SIGKILL);
      int status = 0;
      ::waitpid(child_, &status, 0);
      // Kept so that the destructor's wait returns at once.
      status_ = status;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return HowItEnded(*status_);
}

}  // namespace varkello::testing
