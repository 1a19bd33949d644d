// Running the commands a run's files go through.
#include "core/files/filter_commands.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/system_error_text.h"

extern char** environ;

namespace varkello {
namespace {

// How often a wait for a command looks whether a stop was asked for.
constexpr int kLookForStopMilliseconds = 50;

// This environment with FILE set to path, and no other FILE.
std::vector<std::string> EnvironmentWithFile(const std::string& path) {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "FILE=", 5) != 0) variables.emplace_back(*entry);
  }
  variables.push_back("FILE=" + path);
  return variables;
}

// Blocks until the child ends, looking for a stop now and then; ended by SIGTERM after a stop.
// The child's wait status.
int WaitForChild(pid_t pid, const std::atomic<bool>* stop) {
  // A descriptor that becomes readable when the child ends, where the kernel has them.
  const FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  bool terminated = false;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;  // not ours to wait for any more
    if (!terminated && stop != nullptr && stop->load(std::memory_order_relaxed)) {
      ::kill(pid, SIGTERM);
      terminated = true;
    }
    if (ended.IsOpen()) {
      pollfd watched = {ended.Get(), POLLIN, 0};
      ::poll(&watched, 1, kLookForStopMilliseconds);
    } else {
      ::usleep(1000);
    }
  }
}

}  // namespace

FilterCommands::FilterCommands(std::string command, int mostRunning, const std::atomic<bool>* stop)
    : command_(std::move(command)),
      mostRunning_(static_cast<std::size_t>(mostRunning < 1 ? 1 : mostRunning)),
      stop_(stop),
      pipeAction_(std::signal(SIGPIPE, SIG_IGN)) {}

FilterCommands::~FilterCommands() {
  EndAll();
  std::signal(SIGPIPE, pipeAction_);
}

FileDescriptor FilterCommands::Start(const std::string& path) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw Failure("Unable to run the command for " + QuotedName(path) + ": " +
                  SystemErrorText(errno));
  }
  FileDescriptor reading(ends[0]), writing(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, reading.Get(), STDIN_FILENO);
  // The command starts as a shell would start it: no signal blocked, every one as by default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const std::vector<std::string> variables = EnvironmentWithFile(path);
  std::vector<char*> environment;
  for (const std::string& variable : variables)
    environment.push_back(const_cast<char*>(variable.c_str()));
  environment.push_back(nullptr);
  char shell[] = "/bin/sh", dashC[] = "-c";
  char* arguments[] = {shell, dashC, command_.data(), nullptr};
  pid_t pid = 0;
  const int error =
      ::posix_spawn(&pid, shell, &actions, &attributes, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    throw Failure("Unable to run the command for " + QuotedName(path) + ": " +
                  SystemErrorText(error));
  }
  running_.push_back({pid, path});
  return writing;
}

void FilterCommands::InputEnded() {
  while (running_.size() >= mostRunning_) WaitForOldest();
}

void FilterCommands::WaitForAll() {
  while (!running_.empty()) WaitForOldest();
}

void FilterCommands::WaitForOldest() {
  const Running command = running_.front();
  running_.pop_front();
  const int status = WaitForChild(command.pid, stop_);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) return;  // ended by the stop
  const std::string how = WIFSIGNALED(status)
                              ? "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")"
                              : "exited with status " + std::to_string(WEXITSTATUS(status));
  throw Failure("The command for " + QuotedName(command.path) + " " + how);
}

void FilterCommands::EndAll() noexcept {
  for (const Running& command : running_) ::kill(command.pid, SIGTERM);
  for (const Running& command : running_) {
    int status = 0;
    while (::waitpid(command.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  running_.clear();
}

}  // namespace varkello
