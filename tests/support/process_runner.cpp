// Child processes with their standard streams collected; a thread feeds standard input so that
// a large input cannot block against unread output.
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace varkello::testing {
namespace {

// Writes in the given sizes, so the reader sees the ragged reads a slow producer gives.
void FeedAndClose(int fd, std::string bytes, std::vector<std::size_t> writes) {
  std::size_t done = 0;
  for (std::size_t turn = 0; done < bytes.size(); ++turn) {
    // Sizes are taken in rotation: with writes {3, 5} and 10 bytes, the calls ask for 3, 5 and
    // then min(3, 2) = 2. Sizes must be above 0, as a write of nothing ends the loop.
    const std::size_t most = writes.empty() ? bytes.size() : writes[turn % writes.size()];
    const ssize_t written = ::write(fd, bytes.data() + done, std::min(most, bytes.size() - done));
    // With SIGPIPE ignored, a child that closed its input shows up here as a failed write; the
    // rest of the bytes is dropped.
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

// Reads both streams to their end; a pseudo-terminal reports its end as EIO.
void Drain(int outFd, int errFd, ProcessResult& result) {
  // Both streams are polled together, because a child blocked on one full pipe would never reach
  // the end of the other.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up without data also sets revents, so the read below runs and reports the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

// Runs argv[0] as a path, without a PATH search, and blocks until both output streams have ended
// and the child is reaped. There is no timeout, and a descendant that keeps an output stream open
// prolongs the wait.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // A child that stops reading its input early must not take the test down with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  int err[2];
  // Close-on-exec rids the program of the spare pipe ends; if it kept in[1], its own standard
  // input would never end. The copies dup2 makes on 0 to 2 lack the flag and survive.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (options.standardErrorIsTerminal) {
    if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty");
    ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
  } else if (::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }

  // Built before the fork: the child may only make async-signal-safe calls.
  std::vector<std::string> environment;
  for (char** each = environ; *each != nullptr; ++each) {
    const std::string_view entry(*each);
    bool replaced = false;
    for (const std::string& set : options.environment) {
      // The prefix keeps its '=', so "PATH=/x" replaces PATH but not PATHEXT. An entry without '='
      // gives an empty prefix, which matches every inherited variable.
      replaced = replaced || entry.starts_with(set.substr(0, set.find('=') + 1));
    }
    if (!replaced) environment.emplace_back(entry);
  }
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> environmentPointers;
  // These pointers reach into the strings of environment, which must not change from here on.
  for (std::string& entry : environment) environmentPointers.push_back(entry.data());
  environmentPointers.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    int input = in[0];
    if (!options.standardInputFile.empty())
      input = ::open(options.standardInputFile.c_str(), O_RDONLY);
    if (options.standardInputClosed) {
      ::close(STDIN_FILENO);
    } else {
      ::dup2(input, STDIN_FILENO);
    }
    if (options.standardOutputClosed) {
      ::close(STDOUT_FILENO);
    } else if (!options.standardOutputFile.empty()) {
      ::dup2(::open(options.standardOutputFile.c_str(), O_WRONLY), STDOUT_FILENO);
    } else {
      ::dup2(out[1], STDOUT_FILENO);
    }
    ::dup2(err[1], STDERR_FILENO);
    // Comes after the redirections, so relative stream files resolve against the caller's
    // directory, but a relative argv[0] against the new one. Status 126 means this step failed,
    // 127 that execve did.
    if (::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execve(args[0], args.data(), environmentPointers.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent's copies of the child's ends are closed first, or Drain would never see the streams
  // end. The feeder owns in[1] and closes it.
  std::thread feeder(FeedAndClose, in[1], options.standardInput, options.inputWrites);
  ProcessResult result;
  Drain(out[0], err[0], result);
  feeder.join();
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

std::string HowItEnded(int waitStatus) {
  // Tested first because the exit macro would misread a signal: raw status 15 would give "exit 0"
  // instead of "signal 15".
  if (WIFSIGNALED(waitStatus)) return "signal " + std::to_string(WTERMSIG(waitStatus));
  return "exit " + std::to_string(WEXITSTATUS(waitStatus));
}

namespace {

// Waits until /proc says that pid catches signal number, or does not, as wanted; a process that
// has gone catches nothing.
bool WaitForSignalCaught(pid_t pid, int number, bool wanted, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Signal n is bit n - 1 of the hexadecimal mask: 15 gives 0x4000.
  const unsigned long long bit = 1ULL << (number - 1);
  for (;;) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool caught = false;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigCgt:"))
        caught = (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
    }
    // Checked before the deadline, so even zero patience gets one look.
    if (caught == wanted) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool WaitUntilSignalCaught(pid_t pid, int number, std::chrono::milliseconds patience) {
  return WaitForSignalCaught(pid, number, true, patience);
}

// Call this after WaitUntilSignalCaught has succeeded: a process that has not yet set its handler
// also counts as not catching, and would pass at once.
bool WaitUntilSignalHandled(pid_t pid, int number, std::chrono::milliseconds patience) {
  return WaitForSignalCaught(pid, number, false, patience);
}

}  // namespace varkello::testing
