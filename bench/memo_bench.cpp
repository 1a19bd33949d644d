// How long the text area takes to answer again after a big paste, and after a key typed at the
// end of it: 20 KB, 200 KB and 1 MB in one line without spaces, 100 KB and 1 MB of prose in one
// paragraph, and 10 MB of prose in lines.
//   memo_bench [RUNS]   (needs an X display)
#include <gtk/gtk.h>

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

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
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
