// The program entry: its own few arguments, the application object, the main window with the
// files given, the event loop.
#include <gtk/gtk.h>

#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <variant>

#include "core/base/message_catalogue.h"
#include "ui/components/application.h"
#include "ui/components/interface_thread.h"
#include "ui/files/program_arguments.h"
#include "ui/window/unit1.h"

namespace {

constexpr int kExitUsage = 2;

// Files given on the command line go into the text area by the rules of a drop, as the first
// thing the event loop does: before any input reaches the window, and with the loop running for
// what that may show.
void OpenOnceRunning(varkello::ui::FileList files) {
  auto given = std::make_shared<varkello::ui::FileList>(std::move(files));
  varkello::ui::PostToInterfaceThread([given] { varkello::ui::Form1->OpenFiles(*given); },
                                      G_PRIORITY_HIGH);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varkello::ui;
  // The toolkit's own options come out first, without a display: --help needs none.
  gtk_parse_args(&argc, &argv);  // also takes the user's locale
  varkello::OpenMessageCatalogue();
  const ProgramArguments arguments = ParseProgramArguments(argc, argv);
  if (std::holds_alternative<ShowProgramHelp>(arguments)) {
    return std::fputs(kProgramHelp, stdout) >= 0 && std::fflush(stdout) == 0 ? EXIT_SUCCESS
                                                                             : EXIT_FAILURE;
  }
  if (std::holds_alternative<ShowProgramVersion>(arguments)) {
    return std::printf("varkello %s\n", VARKELLO_VERSION) > 0 && std::fflush(stdout) == 0
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
  }
  if (const auto* wrong = std::get_if<ProgramUsageError>(&arguments)) {
    std::fprintf(stderr, "varkello: %s\n%s\nTry 'varkello --help' for more information.\n",
                 wrong->message.c_str(), kProgramUsage);
    return kExitUsage;
  }
  // Past a file size limit (ulimit -f) a piece's write fails with "File too large" and goes to the
  // error dialog like any failed write, instead of the signal ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    Application().Initialize(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "varkello: %s\n", failure.what());
    return EXIT_FAILURE;
  }
  Application().SetTitle("Varkello");
  Application().SetScaled(true);
  Form1 = &Application().CreateForm<TForm1>();
  FileList files;
  for (const std::string& given : std::get<OpenFiles>(arguments).files) {
    files.push_back(GObjectPtr<GFile>::Adopt(g_file_new_for_commandline_arg(given.c_str())));
  }
  if (!files.empty()) OpenOnceRunning(std::move(files));
  Application().Run();
  return EXIT_SUCCESS;
}
