// What the main window does when clicked: split and save with the completion message, empty the
// fields, and show each failure in the error dialog. Driven by real clicks on the main window.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/message_catalogue.h"
#include "core/rules/operation_defaults.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/printable.h"
#include "tests/support/temp_directory.h"
#include "tests/ui/support/gtk_driver.h"
#include "ui/components/application.h"
#include "ui/components/show_message.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

namespace fs = std::filesystem;
using testing::DialogWatcher;
using testing::ShownDialog;

constexpr const char* kOkStock = "gtk-ok";

struct Fields {
  std::string delimiter = ".";
  std::string text;
  std::string directory = "./ausgabe";
  std::string nameStart = "datei";
  std::string nameEnd;
};

class Form1ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ShowAndFocus(Form1->Window()); }

  static void Fill(const Fields& fields) {
    Form1->Edit1.SetText(fields.delimiter);
    Form1->Memo1.SetText(fields.text);
    Form1->Edit2.SetText(fields.directory);
    Form1->Edit3.SetText(fields.nameStart);
    Form1->Edit4.SetText(fields.nameEnd);
  }

  static Fields Read() {
    return {std::string(Form1->Edit1.Text().View()), std::string(Form1->Memo1.Text().View()),
            std::string(Form1->Edit2.Text().View()), std::string(Form1->Edit3.Text().View()),
            std::string(Form1->Edit4.Text().View())};
  }

  // Clicks Button1 and answers the message box it opens; gives back what the box showed.
  static ShownDialog ClickButton1Answering(const std::string& answer) {
    DialogWatcher watcher(answer);
    testing::Click(Form1->Button1.Widget());
    // A run of 100,000 files takes seconds, more under a sanitizer beside other tests.
    testing::ProcessEventsUntil([&] { return watcher.Dialog().shown; }, std::chrono::seconds(120));
    // The box is gone and the window takes input again.
    testing::ProcessEventsUntil([] { return gtk_grab_get_current() == nullptr; });
    return watcher.Dialog();
  }

  testing::TempDirectory root;
  testing::WorkingDirectory inside{root.Path()};
};

void PrintTo(const Fields& f, std::ostream* out) {
  *out << "{" << testing::Printable(f.delimiter) << ", " << testing::Printable(f.text) << ", "
       << testing::Printable(f.directory) << ", " << testing::Printable(f.nameStart) << ", "
       << testing::Printable(f.nameEnd) << "}";
}

bool operator==(const Fields& a, const Fields& b) {
  return a.delimiter == b.delimiter && a.text == b.text && a.directory == b.directory &&
         a.nameStart == b.nameStart && a.nameEnd == b.nameEnd;
}

TEST_F(Form1ActionsTest, EmptyTextCreatesTheDirectoryAndReportsZeroFiles) {
  Fill({});
  const ShownDialog box = ClickButton1Answering(kOkStock);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Fertig. Es wurden 0 Textdateien angelegt.");
  EXPECT_TRUE(fs::is_directory(root.Path() / "ausgabe"));
  EXPECT_TRUE(fs::is_empty(root.Path() / "ausgabe"));
}

TEST_F(Form1ActionsTest, CompletionMessageIsAPlainInformationBoxOverTheWindow) {
  Fields fields;
  fields.text = "Satz eins. Satz zwei.";
  Fill(fields);
  const ShownDialog box = ClickButton1Answering(kOkStock);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Fertig. Es wurden 3 Textdateien angelegt.");
  EXPECT_EQ(box.title, "");
  EXPECT_EQ(box.type, GTK_MESSAGE_INFO);
  EXPECT_FALSE(box.usesMarkup);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{kOkStock}));
  EXPECT_TRUE(box.modal);
  EXPECT_EQ(box.transientFor, Form1->Window());
  EXPECT_EQ(box.position, GTK_WIN_POS_CENTER);
  EXPECT_EQ(testing::ReadFileBytes("ausgabe/datei2"), " Satz zwei\n");
  EXPECT_EQ(Read(), fields);
}

TEST_F(Form1ActionsTest, EscapeClosesTheCompletionMessage) {
  Fill({});
  EXPECT_TRUE(ClickButton1Answering("").shown);
  EXPECT_FALSE(testing::ProcessEventsUntil([] { return gtk_grab_get_current() != nullptr; },
                                           std::chrono::milliseconds(200)));
}

// While a message box shows, no control shows its hint as a tooltip (one would cover the box, and
// the button's already tells of the next click), also a hint set meanwhile; assistive tools still
// read it as the description, and the tooltip is back once the box is answered.
TEST_F(Form1ActionsTest, NoTooltipShowsWhileAMessageBoxDoes) {
  Form1->Button1.SetHint("vorher");
  std::vector<std::string> whileShown;
  bool answered = false;
  const testing::Poller sampler([&] {
    GtkWidget* grab = gtk_grab_get_current();
    if (grab == nullptr || !GTK_IS_MESSAGE_DIALOG(gtk_widget_get_toplevel(grab))) return false;
    Form1->Button1.SetHint("währenddessen");
    gchar* shown = gtk_widget_get_tooltip_text(Form1->Button1.Widget());
    whileShown.push_back(shown != nullptr ? shown : "(none)");
    g_free(shown);
    gtk_dialog_response(GTK_DIALOG(gtk_widget_get_toplevel(grab)), GTK_RESPONSE_OK);
    answered = true;
    return true;
  });
  ShowMessage("Fertig. Es wurden 2 Textdateien angelegt.");
  ASSERT_TRUE(answered) << "the box was not seen";
  EXPECT_EQ(whileShown, std::vector<std::string>{"(none)"});
  gchar* after = gtk_widget_get_tooltip_text(Form1->Button1.Widget());
  EXPECT_STREQ(after, "währenddessen");
  g_free(after);
  EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(Form1->Button1.Widget())),
               "währenddessen");
}

TEST_F(Form1ActionsTest, Label4EmptiesAllFieldsButTheDirectory) {
  Fill({",", "some text", "kept/dir", "name", ".txt"});
  testing::Click(Form1->Label4.Widget());
  EXPECT_EQ(Read(), (Fields{"", "", "kept/dir", "", ""}));
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

std::string DialogText(const std::string& message) {
  return message +
         "\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program.";
}

GtkWidget* FindButton(GtkWidget* widget, const std::string& label) {
  if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr &&
      label == gtk_button_get_label(GTK_BUTTON(widget))) {
    return widget;
  }
  GtkWidget* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
      found = FindButton(GTK_WIDGET(item->data), label);
    }
    g_list_free(children);
  }
  return found;
}

// Ctrl+Z right after "Felder leeren" brings the four texts back, once; after typing it does not.
TEST_F(Form1ActionsTest, CtrlZUndoesEmptyingTheFieldsUntilSomethingIsTyped) {
  const Fields fields{",", "a long pasted text", "kept/dir", "name", ".txt"};
  Fill(fields);
  testing::Click(Form1->Label4.Widget());
  ASSERT_EQ(Read(), (Fields{"", "", "kept/dir", "", ""}));
  testing::Input().PressWithControl(XK_z);
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  EXPECT_EQ(Read(), fields);
  testing::Input().PressWithControl(XK_z);  // only once
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  EXPECT_EQ(Read(), fields);

  testing::Click(Form1->Label4.Widget());
  testing::Click(Form1->Edit3.Widget());
  testing::Input().Type("x");
  testing::Input().PressWithControl(XK_z);
  ASSERT_TRUE(testing::ProcessEventsSoFar());
  EXPECT_EQ(Read(), (Fields{"", "", "kept/dir", "x", ""}));
}

// Assistive tools find "Felder leeren" by its caption and can click it through its action.
TEST_F(Form1ActionsTest, Label4OffersAClickActionToAssistiveTools) {
  Fill({",", "text", "kept/dir", "name", ".txt"});
  AtkObject* accessible = gtk_widget_get_accessible(Form1->Label4.Widget());
  ASSERT_TRUE(ATK_IS_ACTION(accessible));
  EXPECT_STREQ(atk_object_get_name(accessible), "Felder leeren");
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(accessible)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(accessible), 0), "click");
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
  EXPECT_TRUE(testing::ProcessEventsUntil([] { return Read().text.empty(); }));
  EXPECT_EQ(Read(), (Fields{"", "", "kept/dir", "", ""}));
  AtkObject* ordinary = gtk_widget_get_accessible(Form1->Label1.Widget());
  EXPECT_TRUE(!ATK_IS_ACTION(ordinary) || atk_action_get_n_actions(ATK_ACTION(ordinary)) == 0)
      << "an ordinary label offers nothing to do";
}

// The job's own window: shown over the main window, neither the main window nor a message box.
GtkWindow* FindProgressWindow() {
  GtkWindow* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_transient_for(window) == Form1->Window() && !GTK_IS_MESSAGE_DIALOG(window) &&
        gtk_widget_get_mapped(GTK_WIDGET(window))) {
      found = window;
    }
  }
  g_list_free(toplevels);
  return found;
}

std::string FirstLabelText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  std::string text;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* item = children; item != nullptr && text.empty(); item = item->next) {
      text = FirstLabelText(GTK_WIDGET(item->data));
    }
    g_list_free(children);
  }
  return text;
}

// While the long job runs, a real click on "Felder leeren" arrives; it may do nothing.
TEST_F(Form1ActionsTest, LongJobShowsProgressAndTheWindowTakesNoInput) {
  // Sentences with spaces and line breaks, as people paste them: a text view lays out a paragraph
  // without any break opportunity in time that grows with the square of its length.
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "Satz " + std::to_string(i) + (i % 10 == 9 ? ".\n" : ". ");
  Fields fields;
  fields.text = text;
  Fill(fields);
  std::string progressText;
  bool progressWindowModal = false;
  testing::Poller interfere([&] {
    GtkWindow* progress = FindProgressWindow();
    if (progress == nullptr) return false;
    progressText = FirstLabelText(GTK_WIDGET(progress));
    progressWindowModal = gtk_window_get_modal(progress) == TRUE;
    const GdkPoint label4 = testing::ScreenCentreOf(Form1->Label4.Widget());
    testing::Input().ClickAt(label4.x, label4.y);
    return true;
  });
  const ShownDialog box = ClickButton1Answering(kOkStock);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, "Fertig. Es wurden 100001 Textdateien angelegt.");
  EXPECT_TRUE(progressText.starts_with("Speichere Datei ")) << progressText;
  EXPECT_NE(progressText.find(" von 100.001 \xe2\x80\xa6"), std::string::npos) << progressText;
  EXPECT_TRUE(progressWindowModal);
  EXPECT_FALSE(Form1->IsClosed());
  EXPECT_EQ(Read(), fields);
  EXPECT_EQ(FindProgressWindow(), nullptr);
  EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(GTK_WIDGET(Form1->Window()))), nullptr);
}

std::string PiecesText(int pieces) {
  std::string text;
  for (int i = 0; i < pieces; ++i)
    text += "Satz " + std::to_string(i) + (i % 10 == 9 ? ".\n" : ". ");
  return text;
}

// The long job is stopped from its progress window, by "Abbrechen" or by Escape: the file being
// written is completed, no later file is touched, and the message says how far it got.
TEST_F(Form1ActionsTest, LongJobStopsOnRequest) {
  const std::string text = PiecesText(100000);
  const std::vector<std::string> model = testing::ReferenceSplit(text, ".", kQuote);
  for (const bool byEscape : {false, true}) {
    fs::remove_all(root.Path() / "ausgabe");
    Fields fields;
    fields.text = text;
    Fill(fields);
    testing::Poller stop([&] {
      GtkWindow* progress = FindProgressWindow();
      if (progress == nullptr) return false;
      GtkWidget* cancel = FindButton(GTK_WIDGET(progress), "Abbrechen");
      if (cancel == nullptr || !gtk_widget_get_mapped(cancel)) return false;
      if (byEscape) {
        testing::ShowAndFocus(progress);  // what a window manager does for a new modal window
        testing::Input().PressKey(XK_Escape);
      } else {
        testing::Click(cancel);
      }
      return true;
    });
    const ShownDialog box = ClickButton1Answering(kOkStock);
    ASSERT_TRUE(box.shown);
    const std::size_t present = testing::EntriesIn(root.Path() / "ausgabe");
    ASSERT_LT(present, model.size()) << "the job ended before it was stopped";
    EXPECT_EQ(box.text, "Abgebrochen. Es wurden " +
                            GroupedNumber(static_cast<std::int64_t>(present)) +
                            " von 100.001 Textdateien angelegt.");
    for (std::size_t k = 1; k <= present; ++k) {
      ASSERT_EQ(testing::ReadFileBytes("ausgabe/datei" + std::to_string(k)),
                fuzzing::ReferenceFileBytes(model[k - 1]))
          << k;
    }
    EXPECT_EQ(Read(), fields);
  }
}

// A failure on the worker reaches the error dialog as it would from the window's own thread.
TEST_F(Form1ActionsTest, FailureOfALongJobReachesTheErrorDialog) {
  Fields fields;
  fields.text = PiecesText(100000);
  Fill(fields);
  fs::create_directory(root.Path() / "ausgabe");
  fs::create_directory(root.Path() / "ausgabe/datei50000");
  const ShownDialog box = ClickButton1Answering(kOkStock);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text,
            DialogText("Unable to create file \"./ausgabe/datei50000\": Is a directory."));
  EXPECT_EQ(box.type, GTK_MESSAGE_ERROR);
  EXPECT_TRUE(fs::exists(root.Path() / "ausgabe/datei49999"));
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe/datei50001"));
}

// A path with a word longer than the screen is wide wraps inside the word; the box and its
// buttons stay on the screen.
TEST_F(Form1ActionsTest, MessageBoxWithAVeryLongWordFitsTheScreen) {
  Fields fields;
  fields.text = "a";
  fields.nameStart = std::string(300, 'x');
  Fill(fields);
  const ShownDialog box = ClickButton1Answering(kOkStock);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, DialogText("Unable to create file \"./ausgabe/" + fields.nameStart +
                                 "1\": File name too long."));
  GdkScreen* screen = gdk_screen_get_default();
  EXPECT_GE(box.frame.x, 0);
  EXPECT_GE(box.frame.y, 0);
  EXPECT_LE(box.frame.width, gdk_screen_get_width(screen) * 2 / 3);
  EXPECT_LE(box.frame.y + box.frame.height, gdk_screen_get_height(screen));
}

// However long the split takes on this machine (under valgrind, say), it ends before a quiet start
// of an hour: only the busy cursor, no progress window.
TEST_F(Form1ActionsTest, ShortJobShowsNoProgressWindow) {
  Fields fields;
  fields.text = "a.b.c";
  Fill(fields);
  const auto usual = Form1->splitQuietStart;
  Form1->splitQuietStart = std::chrono::hours(1);
  bool progressSeen = false;
  testing::Poller watch([&] {
    progressSeen = progressSeen || FindProgressWindow() != nullptr;
    return false;
  });
  EXPECT_TRUE(ClickButton1Answering(kOkStock).shown);
  Form1->splitQuietStart = usual;
  EXPECT_FALSE(progressSeen);
}

struct FailureCase {
  const char* name;
  Fields fields;
  std::string expectedText;
  std::string answer;  // the button clicked, or empty for Escape
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class Form1FailureTest : public Form1ActionsTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Form1FailureTest, ShowsTheErrorDialogAndReturnsToTheWindowUnchanged) {
  const FailureCase& c = GetParam();
  testing::WriteFileBytes("file", "x");
  Fill(c.fields);
  const ShownDialog box = ClickButton1Answering(c.answer);
  ASSERT_TRUE(box.shown);
  EXPECT_EQ(box.text, c.expectedText);
  EXPECT_EQ(box.title, "Varkello");
  EXPECT_EQ(box.type, GTK_MESSAGE_ERROR);
  EXPECT_FALSE(box.usesMarkup);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{kOkStock, "Abort"}));
  EXPECT_EQ(box.defaultButton, kOkStock);
  EXPECT_TRUE(box.modal);
  EXPECT_EQ(box.transientFor, Form1->Window());
  EXPECT_EQ(box.position, GTK_WIN_POS_CENTER);
  EXPECT_EQ(Read(), c.fields);
  EXPECT_FALSE(fs::exists("ausgabe"));
}

// The Label4 row is the state the clickable label leaves: the delimiter field emptied.
INSTANTIATE_TEST_SUITE_P(
    Failures, Form1FailureTest,
    ::testing::Values(
        FailureCase{"EmptyDirectory",
                    {".", "a.b", "", "datei", ""},
                    DialogText("Cannot create empty directory."),
                    kOkStock},
        FailureCase{"EmptyDelimiter",
                    {"", "a.b", "./ausgabe", "", ""},
                    DialogText("No delimiter given."),
                    kOkStock},
        FailureCase{"DirectoryBelowAFile",
                    {".", "a", "file/sub", "datei", ""},
                    DialogText("Unable to create file \"file/sub/datei1\": Not a directory."),
                    ""},
        FailureCase{
            "MessageIsNeverFormatOrMarkup",
            {".", "a", "file/%s<b>x</b>&amp;", "%n", ""},
            DialogText("Unable to create file \"file/%s<b>x</b>&amp;/%n1\": Not a directory."),
            kOkStock}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ErrorDialogText, AppendsAFullStopOnlyWhenMissing) {
  const std::pair<std::string, std::string> cases[] = {
      {"Stream write error", DialogText("Stream write error.")},
      {"Already ends.", DialogText("Already ends.")},
      {"", DialogText("")},
      {"Ends in a question?", DialogText("Ends in a question?.")},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorDialogText(message), text) << message;
}

}  // namespace
}  // namespace varkello::ui
