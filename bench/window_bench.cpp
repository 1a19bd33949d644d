// Time from a click on "Text splitten und speichern" to the completion box, in the real window,
// side by side with varkello-split on the same text into the same file system.
//   window_bench OUTPUT_PARENT [RUNS] [PIECES]   (needs an X display)
// The text is PIECES sentences (default 100,000), ten to a line, as people paste them.
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/components/application.h"
#include "ui/unit1.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point boxShown;

// Notes when a message box is mapped and answers it at once.
gboolean OnMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* widget = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (GTK_IS_MESSAGE_DIALOG(widget)) {
    boxShown = Clock::now();
    // Answered from the box's own loop, which starts listening only after showing it.
    g_idle_add(
        [](gpointer box) -> gboolean {
          gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
          return FALSE;
        },
        widget);
  }
  return TRUE;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double RunCommandLine(const std::string& textFile, const std::string& directory) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execl(VARKELLO_SPLIT, VARKELLO_SPLIT, "-o", directory.c_str(), textFile.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varkello::ui;
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench OUTPUT_PARENT [RUNS] [PIECES]\n");
    return 2;
  }
  const std::filesystem::path parent = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int pieces = argc > 3 ? std::atoi(argv[3]) : 100000;
  std::string text;
  for (int i = 0; i < pieces; ++i)
    text += "Satz " + std::to_string(i) + (i % 10 == 9 ? ".\n" : ". ");
  const std::string textFile = (parent / "varkello-window-bench.txt").string();
  std::ofstream(textFile, std::ios::binary) << text;

  int gtkArgc = 1;
  Application().Initialize(gtkArgc, argv);
  Application().SetTitle("Varkello");
  Form1 = &Application().CreateForm<TForm1>();
  Form1->Show();
  Form1->Memo1.SetText(text);
  while (gtk_events_pending()) gtk_main_iteration();
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, nullptr, nullptr);

  std::vector<double> window;
  std::vector<double> commandLine;
  const std::filesystem::path directory = parent / "varkello-window-bench";
  for (int run = 0; run < runs; ++run) {
    std::filesystem::remove_all(directory);
    Form1->Edit2.SetText(directory.string());
    const auto start = Clock::now();
    gtk_button_clicked(GTK_BUTTON(Form1->Button1.Widget()));
    window.push_back(std::chrono::duration<double>(boxShown - start).count());
    std::filesystem::remove_all(directory);
    commandLine.push_back(RunCommandLine(textFile, directory.string()));
  }
  std::filesystem::remove_all(directory);
  std::filesystem::remove(textFile);
  std::printf(
      "%d pieces into %s: window, click to completion box %.3f s; varkello-split %.3f s; "
      "ratio %.2f (medians of %d)\n",
      pieces, parent.c_str(), Median(window), Median(commandLine),
      Median(window) / Median(commandLine), runs);
  return 0;
}
