// varkello-split: the split-and-save operation of the window, for scripts.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <variant>

#include "cli/command_line.h"
#include "cli/input_text.h"
#include "cli/progress_line.h"
#include "core/split_and_save.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Run(const varkello::cli::Options& options) {
  using namespace varkello;
  try {
    const cli::InputText input(options.input);
    std::int64_t count;
    {
      cli::ProgressLine progress;
      count = SplitAndSave(options.delimiter, input.View(), options.directory, options.prefix,
                           options.suffix, [&progress](std::int64_t written, std::int64_t total) {
                             progress.Update(written, total);
                           });
    }
    std::printf("Fertig. Es wurden %lld Textdateien angelegt.\n", static_cast<long long>(count));
    return std::fflush(stdout) == 0 ? EXIT_SUCCESS : kExitFailure;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varkello-split: %s\n", failure.what());
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varkello::cli;
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (const auto* options = std::get_if<Options>(&parsed)) return Run(*options);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::fputs(kHelpText, stdout);
    return EXIT_SUCCESS;
  }
  if (std::holds_alternative<ShowVersion>(parsed)) {
    std::printf("varkello-split %s\n", VARKELLO_VERSION);
    return EXIT_SUCCESS;
  }
  std::fprintf(stderr,
               "varkello-split: %s\n%s\nTry 'varkello-split --help' for more information.\n",
               std::get<UsageError>(parsed).message.c_str(), kUsageLine);
  return kExitUsage;
}
