// varkello-split: the split-and-save operation of the window, for scripts.
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_line.h"
#include "cli/interruption.h"
#include "cli/progress_line.h"
#include "core/base/failure.h"
#include "core/base/message_catalogue.h"
#include "core/base/quoted_name.h"
#include "core/base/system_error_text.h"
#include "core/cut/delimiter.h"
#include "core/rules/operation_defaults.h"
#include "core/run/prepared_run.h"
#include "core/run/split_and_save.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

bool standardOutputWasClosed = false;

// A standard stream that was closed at start would be the number the next open gets, and a
// message meant for it would land in a piece file: each closed one is held by /dev/null instead.
// Standard input is held open for writing only, so that reading it fails as reading a closed one
// does, rather than passing for an empty text.
void HoldClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) standardOutputWasClosed = true;
    const int held = ::open("/dev/null", O_WRONLY);
    if (held != fd) std::_Exit(kExitFailure);  // nothing sane left to say it on
  }
}

// Every failure and warning of the program, as "varkello-split: message" on standard error.
void Complain(const std::string& message) {
  std::fprintf(stderr, "varkello-split: %s\n", message.c_str());
}

// A failure's message, with which file and why where the failure tells them: the window shows the
// message alone, here there is room for the detail.
std::string FailureText(const std::exception& failure) {
  const auto* ours = dynamic_cast<const varkello::Failure*>(&failure);
  if (ours == nullptr || ours->Detail().empty()) return failure.what();
  return failure.what() + std::string(": ") + ours->Detail();
}

// Output that cannot be written is a failure, as in the standard tools: a script must not take
// a lost line for a success.
int OutputLost(int errorNumber) {
  Complain("write error: " + varkello::SystemErrorText(errorNumber));
  return kExitFailure;
}

// The same, where a standard error nobody reads (a terminal whose buffer is full) must not hold
// the program: the line waits for room a moment at most. A terminal with a little room says it
// can be written and then holds a longer write, so a timer's signal breaks that write off (the
// descriptor is shared with the shell, and must stay blocking).
void ComplainWithoutWaiting(const std::string& message) {
  constexpr int kMomentMicroseconds = 200'000;
  struct sigaction wake {}, before {};
  wake.sa_handler = [](int) {};
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no restart: the write ends with what it wrote
  sigaction(SIGALRM, &wake, &before);
  itimerval moment{{0, 0}, {0, kMomentMicroseconds}};
  setitimer(ITIMER_REAL, &moment, nullptr);
  const std::string line = "varkello-split: " + message + "\n";
  pollfd room = {STDERR_FILENO, POLLOUT, 0};
  if (::poll(&room, 1, kMomentMicroseconds / 1000) == 1 && (room.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  }
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
}

// Writes all of text to fd, waiting for room only while no stop is asked for: a reader that has
// stalled (a full pipe, a terminal nobody reads) must not hold a stop. 0, or the error number of
// a write that failed; a stop leaves the rest unwritten and is no failure.
int WriteUnlessStopped(int fd, std::string_view text) {
  constexpr int kLookAgainMilliseconds = 100;
  while (!text.empty() && !varkello::cli::StopRequested().load()) {
    pollfd room = {fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, kLookAgainMilliseconds);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready <= 0) continue;
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int WriteOutput(std::string_view text) {
  if (standardOutputWasClosed) return OutputLost(EBADF);
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return OutputLost(written < 0 ? errno : ENOSPC);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return EXIT_SUCCESS;
}

// The program's status once standard output is closed: a close that fails (a full disk behind a
// redirection, a network file system) loses what was written, and is a failure too.
int CloseStandardOutput(int status) {
  if (standardOutputWasClosed) return status;
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR && status == EXIT_SUCCESS) {
    return OutputLost(errno);
  }
  return status;
}

// "1 file", "N files"; "1 existing file", "N existing files".
std::string Files(std::int64_t count, const char* kind = "") {
  return std::to_string(count) + kind + (count == 1 ? " file" : " files");
}

// What the run would do: one line for the files it writes, one for those it replaces, one for the
// older ones of the same name it leaves (higher numbers, or numbers in another width), each line with its number always in the same place.
// 1204 as "1,204", as the plan's counts of records read.
std::string Grouped(std::int64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// One file per key: how many keys, and the largest ones with their records.
std::string DescribeKeys(const varkello::SplitPlan& plan) {
  std::string text = Grouped(plan.keys) + (plan.keys == 1 ? " key" : " keys");
  if (plan.largestKeys.empty()) return text + "\n";
  text += plan.keys > 1 ? ", the largest: " : ": ";
  for (std::size_t i = 0; i < plan.largestKeys.size(); ++i) {
    const auto& key = plan.largestKeys[i];
    text += (i > 0 ? ", " : "") + varkello::QuotedName(key.key) + " (" + Grouped(key.records) +
            (i > 0 ? ")" : key.records == 1 ? " record)" : " records)");
  }
  if (static_cast<std::int64_t>(plan.largestKeys.size()) < plan.keys) text += ", \u2026";
  return text + "\n";
}

std::string DescribePlan(const varkello::SplitPlan& plan, bool keyed) {
  using varkello::QuotedName;  // a name holding ESC or a line break reaches no terminal raw
  std::string text = "Would write " + Files(plan.files) + (keyed ? ", one per key" : "");
  if (plan.files > 0) text += ": " + QuotedName(plan.firstPath);
  if (plan.files > 1) text += " to " + QuotedName(plan.lastPath);
  text += "\nWould replace " + Files(plan.replaced, " existing");
  text += "\nWould leave " + Files(plan.older, " older") + " of the same name";
  if (plan.older > 0) text += ": " + QuotedName(plan.firstOlderPath);
  if (plan.older > 1) text += " to " + QuotedName(plan.lastOlderPath);
  return text + "\n" + (keyed ? DescribeKeys(plan) : "");
}

// A run that would write more files than --max-files allows is refused before anything is made.
void CheckMostFiles(const varkello::cli::Options& options, std::int64_t files) {
  if (options.maxFiles && files > *options.maxFiles) {
    throw varkello::Failure("would write " + std::to_string(files) +
                            " files, more than --max-files=" + std::to_string(*options.maxFiles));
  }
}

// -d takes one character; one line says so when it was given more, which a user may have meant
// as a whole text (or as an escape such as "\n", which cuts at the backslash).
void WarnOfIgnoredCharacters(const varkello::cli::Options& options) {
  if (!options.delimiterGiven) return;
  const std::string_view first = varkello::FirstCharacter(options.delimiter);
  if (first.size() == options.delimiter.size()) return;
  Complain("only the first character " + varkello::QuotedName(first) +
           " of the delimiter cuts; --delimiter-string cuts at the whole text");
}

// The first quote rule ends a piece that begins with a double quote at the closing one, which a
// text of prose may not mean: one line says how many it ended so, and how to keep them whole.
void WarnOfQuotedPieces(std::int64_t pieces) {
  if (pieces == 0) return;
  Complain(std::to_string(pieces) + (pieces == 1 ? " piece began" : " pieces began") +
           " with a double quote and ended at the closing one, without the quotes; "
           "--quotes=off cuts them at the delimiter as it stands");
}

// A rule refused, named by its option: "--split-before: Bad pattern at character 4: …".
std::string RefusedOptionText(const varkello::RefusedRule& refused,
                              const varkello::cli::Options& options) {
  if (refused.Rule() != varkello::RefusedRule::Which::linePattern || !options.rules.lines) {
    return refused.what();
  }
  const bool after = options.rules.lines->where == varkello::LineRule::Where::after;
  return std::string(after ? "--split-after: " : "--split-before: ") + refused.what();
}

// A command line that cannot run: what is wrong, the usage line, and where help is.
int RefuseUsage(const std::string& message) {
  std::fprintf(stderr,
               "varkello-split: %s\n%s\nTry 'varkello-split --help' for more information.\n",
               message.c_str(), varkello::cli::kUsageLine);
  return kExitUsage;
}

int Plan(const varkello::PreparedRun& run, const varkello::cli::Options& options) {
  using namespace varkello;
  SplitPlan plan;
  try {
    const std::unique_ptr<OpenedText> text = run.OpenText({options.input, options.encoding});
    // With --max-files the plan counts first, as the run does; without, it reads the text once.
    std::function<void(std::int64_t)> onCounted;
    if (options.maxFiles) {
      onCounted = [&options](std::int64_t files) { CheckMostFiles(options, files); };
    }
    plan = run.Plan(*text, onCounted);
  } catch (const RefusedRule& refused) {
    return RefuseUsage(refused.what());  // a key's field that the header does not name
  } catch (const std::exception& failure) {
    Complain(FailureText(failure));
    return kExitFailure;
  }
  if (plan.unlockable) Complain(UnlockedMessage(*plan.unlockable));
  WarnOfQuotedPieces(plan.quotedPieces);
  return WriteOutput(DescribePlan(plan, options.rules.keys.has_value()));
}

int Run(const varkello::PreparedRun& run, const varkello::cli::Options& options) {
  using namespace varkello;
  cli::StopOnInterruption();
  SaveResult result;
  int verboseError = 0;  // why a line of --verbose could not be written
  try {
    const std::unique_ptr<OpenedText> text =
        run.OpenText({options.input, options.encoding, cli::WaitForInputOrInterruption});
    cli::ProgressLine progress(text->Size());
    SaveControl control;
    control.onProgress = [&progress](const SaveProgress& done) {
      progress.Update(done.filesWritten, done.bytesRead);
    };
    control.stopRequested = &cli::StopRequested();
    control.onWarning = [](const std::string& message) { Complain(message); };
    if (options.maxFiles) {
      control.onCounted = [&options](std::int64_t files) { CheckMostFiles(options, files); };
    }
    if (options.verbose) {
      // A line as each file is written, for a consumer that reads along.
      control.onFileWritten = [&verboseError](const std::string& path) {
        if (verboseError == 0) verboseError = WriteUnlessStopped(STDOUT_FILENO, path + "\n");
      };
    }
    result = run.Save(*text, control);
  } catch (const RefusedRule& refused) {
    return RefuseUsage(refused.what());  // a key's field that the header does not name
  } catch (const std::exception& failure) {
    Complain(FailureText(failure));
    return kExitFailure;
  }
  // The completion line waits for room no longer than the --verbose lines do: a stop that comes
  // while a reader has stalled is a stop, not lost.
  int outputError = verboseError;
  if (!result.stopped) WarnOfQuotedPieces(result.quotedPieces);
  if (outputError == 0 && !result.stopped && !cli::StopRequested().load()) {
    outputError = standardOutputWasClosed
                      ? EBADF
                      : WriteUnlessStopped(STDOUT_FILENO,
                                           CompletionMessage(result.filesWritten) + "\n");
  }
  // A stop asked for before the run ends ends it by the signal, also one that came as the input
  // ended: a script must see the signal, not a success, nor a write error of the output the
  // signal broke off.
  if (result.stopped || cli::StopRequested().load()) {
    std::string message = "interrupted after " + std::to_string(result.filesWritten) + " files";
    if (!result.removedFile.empty()) {
      message += "; removed the unfinished " + QuotedName(result.removedFile);
    }
    ComplainWithoutWaiting(message);
    cli::EndByStopSignal();
  }
  if (outputError != 0) return OutputLost(outputError);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varkello::cli;
  HoldClosedStandardStreams();
  // Only the messages' language follows the user: the completion line is the window's, in the
  // user's language; the other messages are English, and numbers and bytes stay as they are.
  std::setlocale(LC_MESSAGES, "");
  varkello::OpenMessageCatalogue();
  // Past a file size limit (ulimit -f) a write fails with "File too large" and is reported like any
  // failed write, instead of the signal ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (const auto* options = std::get_if<Options>(&parsed)) {
    std::optional<varkello::PreparedRun> run;
    try {
      run.emplace(varkello::RunRequest{options->delimiter, options->directory, options->prefix,
                                       options->suffix, options->rules});
    } catch (const varkello::RuleConflict& conflict) {
      return RefuseUsage(conflict.what());  // options that do not go together
    } catch (const varkello::RefusedRule& refused) {
      return RefuseUsage(RefusedOptionText(refused, *options));
    }
    WarnOfIgnoredCharacters(*options);
    return CloseStandardOutput(options->dryRun ? Plan(*run, *options) : Run(*run, *options));
  }
  if (std::holds_alternative<ShowHelp>(parsed)) return CloseStandardOutput(WriteOutput(HelpText()));
  if (std::holds_alternative<ShowVersion>(parsed)) {
    return CloseStandardOutput(
        WriteOutput(std::string("varkello-split ") + VARKELLO_VERSION + "\n"));
  }
  return RefuseUsage(std::get<UsageError>(parsed).message);
}
