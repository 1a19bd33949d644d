// The real program, started as a user starts it, driven by real mouse and keyboard input through
// the X server, with its files and its windows checked from outside.
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/rules/operation_defaults.h"
#include "tests/fuzz/reference_file_bytes.h"
#include "tests/models/reference_splitter.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unread_terminal.h"
#include "tests/ui/support/main_window_test.h"
#include "tests/ui/support/running_program.h"
#include "tests/ui/support/x_cursor.h"
#include "tests/ui/support/x_input.h"
#include "tests/ui/support/x_windows.h"

namespace varkello::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Owns the X clipboard with a file's bytes for as long as it lives, as another program does when
// the user copies a text there: xclip serves every paste request.
class ClipboardText {
 public:
  ClipboardText(XConnection& x, const fs::path& file) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i", file.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    owned_ = WaitUntil([&] { return x.ClipboardHasOwner(); });
  }
  ~ClipboardText() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Owned() const { return owned_; }

  // Waits until a paste has taken the whole text: xclip has written at least size bytes to the
  // X server and then nothing more for a while (the end of a large, incremental transfer). Input
  // sent afterwards reaches the program after the pasted text.
  bool WaitUntilPasted(std::size_t size) {
    std::uint64_t last = 0;
    int quiet = 0;
    return WaitUntil(
        [&] {
          const std::uint64_t written = BytesWritten();
          quiet = written == last ? quiet + 1 : 0;
          last = written;
          return written >= size && quiet >= 10;
        },
        Patience(milliseconds(60000)));
  }

 private:
  std::uint64_t BytesWritten() const {
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
      if (key == "wchar:") return value;
    }
    return 0;
  }

  pid_t pid_ = -1;
  bool owned_ = false;
};

class EndToEndTest : public MainWindowTest {
 protected:
  // Puts text into the memo as a user pastes it with Ctrl+V; true once all of it has arrived.
  bool PasteIntoMemo(const std::string& text) {
    WriteFileBytes(root / "clipboard.txt", text);
    ClipboardText clipboard(x, root.Path() / "clipboard.txt");
    if (!clipboard.Owned()) return false;
    ClickOnMain(kMemo);
    input.PressWithControl(XK_v);
    return clipboard.WaitUntilPasted(text.size());
  }

  // A split whose first piece goes to a terminal nobody reads, so that the job is still writing it
  // (its progress window up) until the terminal is hung up or the write given up.
  void SplitIntoATerminal(const UnreadTerminal& terminal, std::optional<TopLevel>& progress) {
    fs::create_directory(root.Path() / "ausgabe");
    fs::create_symlink(terminal.Path(), root.Path() / "ausgabe/datei1");
    std::string text;
    while (text.size() < 300000) text += "Wort ohne Punkt ";
    ASSERT_TRUE(PasteIntoMemo(text + ".zwei")) << "the paste did not arrive";
    ClickOnMain(kButton1);
    progress = WaitForBox("Varkello");
    ASSERT_TRUE(progress.has_value()) << "no progress window";
  }
};

TEST_F(EndToEndTest, TypedTextIsSavedAndTheProgramClosesWithStatusZero) {
  ClickOnMain(kMemo);
  input.Type("Satz eins. \"Dr. No\". Satz drei\n");
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = WaitForBox("");
  ASSERT_TRUE(box.has_value()) << "no completion message";
  EXPECT_NEAR(box->x + box->width / 2, 640, 1) << "not centred on the screen";

  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei1"), "Satz eins\n");
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei2"), " \"Dr\n");
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei3"), " No\"\n");
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei4"), " Satz drei\n");
  EXPECT_FALSE(fs::exists(root / "ausgabe/datei5"));

  input.MoveTo(box->x + box->width / 2, box->y + box->height / 2);
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone());
  x.RequestClose(main_->id);
  EXPECT_EQ(program_->WaitForExit(), 0);
}

TEST_F(EndToEndTest, AbortInTheErrorDialogEndsWithStatusZero) {
  ClickOnMain(kLabel4);  // empties the delimiter field
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = WaitForBox("Varkello");
  ASSERT_TRUE(box.has_value()) << "no error dialog";
  input.MoveTo(box->x + box->width / 2, box->y + box->height / 2);
  input.PressKey(XK_Right);  // from OK, the default, to Abort on its right
  input.PressKey(XK_Return);
  EXPECT_EQ(program_->WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(root / "ausgabe"));
}

TEST_F(EndToEndTest, OkInTheErrorDialogReturnsToTheWindow) {
  ClickOnMain(kLabel4);
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = WaitForBox("Varkello");
  ASSERT_TRUE(box.has_value()) << "no error dialog";
  ASSERT_TRUE(AnswerWithReturn(*box));
  // The window answers a second click as it did the first: the program goes on.
  ClickOnMain(kButton1);
  const std::optional<TopLevel> again = WaitForBox("Varkello");
  ASSERT_TRUE(again.has_value()) << "the window did not answer after the dialog";
  ASSERT_TRUE(AnswerWithReturn(*again));
}

// The whole of a session: type, split, confirm, fail, confirm, close. Run under valgrind too.
TEST_F(EndToEndTest, WholeSession) {
  ClickOnMain(kMemo);
  input.Type("eins.zwei");
  ClickOnMain(kButton1);
  std::optional<TopLevel> box = WaitForBox("");
  ASSERT_TRUE(box.has_value()) << "no completion message";
  input.MoveTo(box->x + box->width / 2, box->y + box->height / 2);
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone());
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei2"), "zwei\n");

  ClickOnMain(kLabel4);
  ClickOnMain(kButton1);
  box = WaitForBox("Varkello");
  ASSERT_TRUE(box.has_value()) << "no error dialog";
  input.MoveTo(box->x + box->width / 2, box->y + box->height / 2);
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone());

  x.RequestClose(main_->id);
  EXPECT_EQ(program_->WaitForExit(), 0);
}

// A megabyte in one line without a space, pasted through the real clipboard, and a key typed at
// its end: the window must answer both. A hang detector with a generous bound, not a timing
// (memo_bench measures the times).
TEST_F(EndToEndTest, LongLinePastedThroughTheClipboardKeepsTheWindowAnswering) {
  std::string line;
  for (int k = 0; line.size() < 1'000'000; ++k) {
    line += 'w';
    line += std::to_string(k);
    line += '.';
  }
  ASSERT_TRUE(PasteIntoMemo(line)) << "the paste did not arrive";
  input.Type("x");
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = x.WaitForWindow(
      program_->Pid(),
      [&](const TopLevel& w) { return w.transientFor == main_->id && w.title.empty(); },
      Patience(milliseconds(120000)));
  ASSERT_TRUE(box.has_value()) << "the window did not answer within two minutes";
  const std::int64_t pieces = std::count(line.begin(), line.end(), '.') + 1;
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei1"), "w0\n");
  EXPECT_EQ(ReadFileBytes(root / ("ausgabe/datei" + std::to_string(pieces))), "x\n");
}

// Closing the main window while a long job runs stops the job after the file being written; the
// stop is told as any stop, and once that box is answered the program ends with status 0.
TEST_F(EndToEndTest, ClosingTheWindowDuringAJobStopsItAndEnds) {
  std::string text;
  for (int k = 0; k < 100000; ++k)
    text += "Satz " + std::to_string(k) + (k % 10 == 9 ? ".\n" : ". ");
  ASSERT_TRUE(PasteIntoMemo(text)) << "the paste did not arrive";
  ClickOnMain(kButton1);
  ASSERT_TRUE(WaitForBox("Varkello").has_value()) << "no progress window";
  x.RequestClose(main_->id);
  const std::optional<TopLevel> stopped = WaitForBox("");
  ASSERT_TRUE(stopped.has_value()) << "the stop was not told";
  EXPECT_EQ(program_->WaitForExit(milliseconds(0)), -1) << "ended while the box showed";
  ASSERT_TRUE(AnswerWithReturn(*stopped));
  EXPECT_EQ(program_->WaitForExit(milliseconds(60000)), 0);

  const std::vector<std::string> model = ReferenceSplit(text, ".", kQuote);
  const std::size_t present = EntriesIn(root.Path() / "ausgabe");
  ASSERT_GT(present, 0u);
  ASSERT_LT(present, model.size()) << "the job ended before the window was closed";
  for (std::size_t k = 1; k <= present; ++k) {
    ASSERT_EQ(ReadFileBytes(root / ("ausgabe/datei" + std::to_string(k))),
              fuzzing::ReferenceFileBytes(model[k - 1]))
        << k;
  }
}

// A close asked for as a job fails: the failure is shown, and after its dialog the close goes
// ahead. The first piece goes to a terminal nobody reads; hanging it up fails the write, and the
// close follows at once, so it comes while the job ends or while its dialog shows. (A close that
// came first would stop the waiting write, by the stop rule, before the terminal could fail it.)
TEST_F(EndToEndTest, CloseAskedForDuringAFailingJobGoesAheadAfterTheDialog) {
  UnreadTerminal terminal;
  std::optional<TopLevel> progress;
  ASSERT_NO_FATAL_FAILURE(SplitIntoATerminal(terminal, progress));
  terminal.HangUp();
  x.RequestClose(main_->id);
  const std::optional<TopLevel> dialog = x.WaitForWindow(
      program_->Pid(),
      [&](const TopLevel& w) {
        return w.transientFor == main_->id && w.title == "Varkello" && w.id != progress->id;
      },
      Patience(milliseconds(10000)));
  ASSERT_TRUE(dialog.has_value()) << "no error dialog";
  input.MoveTo(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
  input.PressKey(XK_Return);
  EXPECT_EQ(program_->WaitForExit(), 0) << "the window stayed open after the dialog";
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe/datei2"));
}

// "Abbrechen" (here its Escape) while a piece is written to a terminal nobody reads: the write
// that waits is given up at once, the stop is told, and the terminal is left as it was.
TEST_F(EndToEndTest, StopDuringAWriteThatWaitsEndsItAtOnce) {
  UnreadTerminal terminal;
  std::optional<TopLevel> progress;
  ASSERT_NO_FATAL_FAILURE(SplitIntoATerminal(terminal, progress));
  input.MoveTo(progress->x + progress->width / 2, progress->y + progress->height / 2);
  input.PressKey(XK_Escape);
  const std::optional<TopLevel> stopped = WaitForBox("");
  ASSERT_TRUE(stopped.has_value()) << "the stop waited for the terminal";
  ASSERT_TRUE(AnswerWithReturn(*stopped));
  EXPECT_TRUE(fs::exists(root.Path() / "ausgabe/datei1")) << "a device was removed";
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe/datei2"));
}

// The toolkit drops a close request for a window while a box over it holds the input; the close
// must go ahead once the box is answered. This is also the order a close asked for during a job
// can arrive in, when the job ends before the program has read the request.
TEST_F(EndToEndTest, CloseAskedForWhileAMessageBoxIsOpenGoesAheadAfterIt) {
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = WaitForBox("");
  ASSERT_TRUE(box.has_value()) << "no completion message";
  x.RequestClose(main_->id);
  ASSERT_TRUE(AnswerWithReturn(*box));
  EXPECT_EQ(program_->WaitForExit(), 0) << "the close was lost";
}

// One paragraph of a megabyte takes the text area about a second to lay out after a paste: over
// the window the pointer shows the busy cursor meanwhile, and then no longer.
TEST_F(EndToEndTest, LongLayoutShowsTheBusyCursorUntilTheTextAreaAnswers) {
  std::string paragraph;
  while (paragraph.size() < 1'000'000) paragraph += "Ein Satz erz\xc3\xa4hlt etwas ";
  WriteFileBytes(root / "clipboard.txt", paragraph);
  ClipboardText clipboard(x, root.Path() / "clipboard.txt");
  ASSERT_TRUE(clipboard.Owned());
  const int memoX = main_->x + kMemo.x;
  const int memoY = main_->y + kMemo.y;
  const CursorImage watch = FontCursor(x.Display(), XC_watch, memoX, memoY);
  ClickOnMain(kMemo);
  ASSERT_TRUE(WaitUntil([&] { return CurrentCursor(x.Display()) != watch; }));

  input.PressWithControl(XK_v);
  EXPECT_TRUE(
      WaitUntil([&] { return CurrentCursor(x.Display()) == watch; }, Patience(milliseconds(20000))))
      << "no busy cursor while the paragraph was laid out";
  EXPECT_TRUE(
      WaitUntil([&] { return CurrentCursor(x.Display()) != watch; }, Patience(milliseconds(60000))))
      << "the busy cursor stayed";
  input.MoveTo(memoX + 10, memoY + 10);
  EXPECT_TRUE(WaitUntil([&] { return CurrentCursor(x.Display()) != watch; }))
      << "the busy cursor came back";
  ASSERT_TRUE(clipboard.WaitUntilPasted(paragraph.size()));
}

}  // namespace
}  // namespace varkello::testing
