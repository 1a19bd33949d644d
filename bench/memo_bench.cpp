// How long the text area takes to answer again after a big paste, and after a key typed at the
// end of it: 20 KB, 200 KB and 1 MB in one line without spaces, 100 KB and 1 MB of prose in one
// paragraph, and 10 MB of prose in lines.
// With --files, how long a file's text of 4 to 32 MiB in log lines takes from the insertion to an
// idle text area, and the process's peak memory after it; this sets the largest file the window
// takes.
//   memo_bench [RUNS]           (needs an X display)
//   memo_bench --files [RUNS]
#include <gtk/gtk.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/components/memo.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Until the view has laid out and drawn everything it wants to.
double SecondsUntilIdle(Clock::time_point start) {
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_window_process_all_updates();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string OneLine(std::size_t size) {
  std::string text;
  for (char letter = 'a'; text.size() < size; letter = letter == 'z' ? 'a' : letter + 1) {
    text += letter;
    text += '.';
  }
  return text;
}

// Sentences, ten to a line, or all in one paragraph.
std::string Prose(std::size_t size, bool lines) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) {
    text += "Satz " + std::to_string(n) + " erz\xc3\xa4hlt etwas.";
    text += lines && n % 10 == 9 ? "\n" : " ";
  }
  return text;
}

// Lines as logs and exports have them, about 85 bytes each.
std::string LogLines(std::size_t size) {
  std::string text;
  text.reserve(size + 200);
  for (long n = 0; text.size() < size; ++n) {
    text += "2026-12-15 15:40:" + std::to_string(n % 60) + " INFO worker-" + std::to_string(n % 7) +
            " Anfrage " + std::to_string(n) +
            " bearbeitet in 17 ms: Gr\xc3\xb6\xc3\x9f"
            "e 1234 Bytes\n";
  }
  text.resize(size);
  return text;
}

// The text area as the window has it: its design size in a window of its own.
struct ShownMemo {
  ShownMemo() : memo("Memo1", "") {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(memo.Widget(), 513, 186);
    gtk_container_add(GTK_CONTAINER(window), memo.Widget());
    gtk_widget_show_all(window);
    SecondsUntilIdle(Clock::now());
  }
  ~ShownMemo() { gtk_widget_destroy(window); }
  GtkWidget* window;
  varkello::ui::TMemo memo;
};

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void MeasureFiles(int runs) {
  for (std::size_t mib : {4, 8, 16, 24, 32}) {
    const std::string text = LogLines(mib << 20);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
      ShownMemo shown;
      const auto inserted = Clock::now();
      shown.memo.InsertText(0, text);
      seconds.push_back(SecondsUntilIdle(inserted));
    }
    std::printf(
        "%4zu MiB of log lines: insertion to idle %.2f s (median of %d), peak memory %.0f MiB\n",
        mib, Median(seconds), runs, PeakMiB());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1 && std::string(argv[1]) == "--files") {
    MeasureFiles(argc > 2 ? std::atoi(argv[2]) : 3);
    return 0;
  }
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"20 KB in one line", OneLine(20'000)},      {"200 KB in one line", OneLine(200'000)},
      {"1 MB in one line", OneLine(1'000'000)},    {"100 KB paragraph", Prose(100'000, false)},
      {"1 MB paragraph", Prose(1'000'000, false)}, {"10 MB of prose", Prose(10'000'000, true)}};
  for (const Case& c : cases) {
    std::vector<double> paste;
    std::vector<double> key;
    for (int run = 0; run < runs; ++run) {
      GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      varkello::ui::TMemo memo("Memo1", "");
      gtk_widget_set_size_request(memo.Widget(), 513, 186);
      gtk_container_add(GTK_CONTAINER(window), memo.Widget());
      gtk_widget_show_all(window);
      SecondsUntilIdle(Clock::now());

      GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(memo.ContentWidget()));
      const auto pasted = Clock::now();
      gtk_text_buffer_insert_interactive_at_cursor(buffer, c.text.data(),
                                                   static_cast<gint>(c.text.size()), TRUE);
      paste.push_back(SecondsUntilIdle(pasted));
      const auto typed = Clock::now();
      gtk_text_buffer_insert_interactive_at_cursor(buffer, "x", 1, TRUE);
      key.push_back(SecondsUntilIdle(typed));
      gtk_widget_destroy(window);
    }
    std::printf("%-20s paste to idle %.3f s; a key at its end %.3f s (medians of %d)\n", c.name,
                Median(paste), Median(key), runs);
  }
  return 0;
}
