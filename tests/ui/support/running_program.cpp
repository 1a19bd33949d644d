// Starting the program in a child process, through the test's launcher if there is one.
#include "tests/ui/support/running_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/support/x_windows.h"

namespace varkello::testing {
namespace {

// Starts the program with fork and exec and later collects its exit status. The launcher's words,
// split at white space, come first in the argument list, then the program and its arguments.
// WaitForExit polls for the child without blocking and records whether it was reaped, which tells
// the destructor if there is still a process to kill.
std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  std::istringstream launcher(
      std::getenv("VARKELLO_TEST_LAUNCHER") ? std::getenv("VARKELLO_TEST_LAUNCHER") : "");
  for (std::string word; launcher >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::chrono::milliseconds Patience(std::chrono::milliseconds usual) {
  const char* slowdown = std::getenv("VARKELLO_TEST_SLOWDOWN");
  // A value that is unset, not a number or below 1 counts as 1; with 5, a wait of 10000 ms becomes
  // 50000 ms.
  return usual * (slowdown != nullptr ? std::max(1, std::atoi(slowdown)) : 1);
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::filesystem::path& workingDirectory,
                               const std::vector<std::string>& arguments) {
  std::vector<std::string> words = LauncherWords();
  words.push_back(program.string());
  words.insert(words.end(), arguments.begin(), arguments.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

RunningProgram::~RunningProgram() {
  // The number of a reaped child may belong to another process by now, so it is not signalled.
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int RunningProgram::WaitForExit(std::chrono::milliseconds timeout) {
  int status = 0;
  exited_ = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, Patience(timeout));
  if (!exited_) return -1;
  // Death by a signal is told as shells do: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace varkello::testing
