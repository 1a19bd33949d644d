// Time from a click on "Text splitten und speichern" to the completion box, in the real window,
// side by side with varkello-split on the same text into the same file system; then 10 MB of
// prose clicked at once after it was put into the text area (while the text area still lays it
// out) and clicked once the text area is idle, with the longest wait between two changes of the
// progress window's text.
//   window_bench OUTPUT_PARENT [RUNS] [PIECES] [FILE_MIB]   (needs an X display)
// The text is PIECES sentences (default 100,000), ten to a line, as people paste them. With
// FILE_MIB, last a file of that size in 10 pieces (a line break every 80 bytes) is split directly
// from the window ("Direkt splitten"), from the call to the completion box, beside varkello-split
// on the same file.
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
#include "ui/window/unit1.h"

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

// A job returns to the event loop at once; its completion box comes from the loop, answered there.
void RunUntilBoxShownAfter(Clock::time_point start) {
  while (boxShown < start) gtk_main_iteration();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The longest time between two changes of the progress window's text during one job.
struct ProgressWatch {
  std::string lastText;
  Clock::time_point lastChange{};
  double longestGap = 0;

  static gboolean Poll(gpointer data) {
    auto* watch = static_cast<ProgressWatch*>(data);
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      if (GTK_IS_MESSAGE_DIALOG(window) || !gtk_widget_get_mapped(GTK_WIDGET(window)) ||
          gtk_window_get_transient_for(window) == nullptr) {
        continue;
      }
      GList* rows = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window))));
      const std::string text =
          GTK_IS_LABEL(rows->data) ? gtk_label_get_text(GTK_LABEL(rows->data)) : "";
      g_list_free(rows);
      const auto now = Clock::now();
      if (text != watch->lastText) {
        if (!watch->lastText.empty()) {
          watch->longestGap = std::max(
              watch->longestGap, std::chrono::duration<double>(now - watch->lastChange).count());
        }
        watch->lastText = text;
        watch->lastChange = now;
      }
    }
    g_list_free(toplevels);
    return TRUE;
  }
};

double RunCommandLine(const std::string& textFile, const std::string& directory) {
  const auto start = Clock::now();
  std::fflush(stdout);  // or the child's freopen would write what is buffered a second time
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
    RunUntilBoxShownAfter(start);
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

  std::string prose;
  for (int n = 0; prose.size() < 10'000'000; ++n) {
    prose += "Satz " + std::to_string(n) + " erz\xc3\xa4hlt etwas.";
    prose += n % 10 == 9 ? "\n" : " ";
  }
  std::vector<double> atOnce;
  std::vector<double> later;
  double longestGap = 0;
  for (int run = 0; run < runs; ++run) {
    for (const bool wait : {false, true}) {
      std::filesystem::remove_all(directory);
      Form1->Edit2.SetText(directory.string());
      Form1->Memo1.SetText("");
      while (gtk_events_pending()) gtk_main_iteration();
      Form1->Memo1.SetText(prose);
      if (wait) {
        while (gtk_events_pending()) gtk_main_iteration();
      }
      ProgressWatch watch;
      const guint poll = g_timeout_add(5, ProgressWatch::Poll, &watch);
      const auto start = Clock::now();
      gtk_button_clicked(GTK_BUTTON(Form1->Button1.Widget()));
      RunUntilBoxShownAfter(start);
      g_source_remove(poll);
      (wait ? later : atOnce).push_back(std::chrono::duration<double>(boxShown - start).count());
      longestGap = std::max(longestGap, watch.longestGap);
    }
  }
  std::filesystem::remove_all(directory);
  const int fileMib = argc > 4 ? std::atoi(argv[4]) : 0;
  if (fileMib > 0) {
    const std::string bigFile = (parent / "varkello-window-bench-file.txt").string();
    {
      std::ofstream out(bigFile, std::ios::binary);
      const std::string line = std::string(79, 'x') + "\n";
      const std::int64_t perPiece = (std::int64_t{fileMib} << 20) / 10 / 80;
      for (int piece = 0; piece < 10; ++piece) {
        for (std::int64_t k = 0; k < perPiece; ++k) out << line;
        out << (piece < 9 ? "." : "");
      }
    }
    std::vector<double> direct;
    std::vector<double> fileCommandLine;
    for (int run = 0; run < runs; ++run) {
      std::filesystem::remove_all(directory);
      Form1->Edit2.SetText(directory.string());
      Form1->HoldForTheClick({bigFile, bigFile, static_cast<std::int64_t>(std::filesystem::file_size(bigFile))});
      const auto start = Clock::now();
      Form1->Button1Click();  // clicked at once: the file is read once to check it, then split
      RunUntilBoxShownAfter(start);
      direct.push_back(std::chrono::duration<double>(boxShown - start).count());
      std::filesystem::remove_all(directory);
      fileCommandLine.push_back(RunCommandLine(bigFile, directory.string()));
    }
    std::filesystem::remove_all(directory);
    std::filesystem::remove(bigFile);
    std::printf(
        "%d MiB file split directly into %s: window %.3f s; varkello-split %.3f s; ratio %.2f "
        "(medians of %d)\n",
        fileMib, parent.c_str(), Median(direct), Median(fileCommandLine),
        Median(direct) / Median(fileCommandLine), runs);
  }
  std::printf(
      "10 MB of prose: clicked at once %.3f s, clicked once the text area is idle %.3f s "
      "(ratio %.2f, medians of %d); longest wait between progress updates %.3f s\n",
      Median(atOnce), Median(later), Median(atOnce) / Median(later), runs, longestGap);
  return 0;
}
