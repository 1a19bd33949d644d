// The text area's insertion of a file's text: where it lands and where the cursor goes after it,
// also when the text holds a run long enough to be wrapped at any character (a tag applied while
// the text goes in).
#include "ui/components/memo.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/printable.h"
#include "tests/ui/support/gtk_driver.h"

namespace varkello::ui {
namespace {

TEST(TMemoInsertText, LandsAtTheOffsetWithTheCursorAfterIt) {
  const std::string longRun(2000, 'x');
  const struct {
    const char* what;
    std::string before;
    int offset;
    std::string inserted;
    std::string after;
    int cursor;
  } cases[] = {
      {"short text inside", "AB", 1, "xyz", "AxyzB", 4},
      {"a long run inside", "AB", 1, longRun, "A" + longRun + "B", 2001},
      {"past the end goes at the end", "AB", 99, "\xc3\xa4\xe2\x82\xac", "AB\xc3\xa4\xe2\x82\xac",
       4},
      {"into an empty text", "", 0, "eins\nzwei", "eins\nzwei", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    TMemo memo("Memo1", c.before);
    gtk_widget_set_size_request(memo.Widget(), 513, 186);
    gtk_container_add(GTK_CONTAINER(window), memo.Widget());
    gtk_widget_show_all(window);
    memo.InsertText(c.offset, c.inserted);
    EXPECT_EQ(testing::Printable(memo.Text().View()), testing::Printable(c.after));
    EXPECT_EQ(memo.CursorOffset(), c.cursor);
    gtk_widget_destroy(window);
  }
}

}  // namespace
}  // namespace varkello::ui
