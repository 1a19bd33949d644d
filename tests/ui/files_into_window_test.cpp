// Files brought into the real window as a desktop user brings them: dragged from another program
// that offers their addresses (a second X client, its drag moved with XTest), and picked in the
// choosers of the context menus. What the text area then holds is read back through the operation:
// the texts have no ".", so the whole text becomes the one piece datei1.
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/reference_file_bytes.h"
#include "tests/support/process_runner.h"
#include "tests/ui/support/held_file.h"
#include "tests/ui/support/main_window_test.h"
#include "tests/ui/support/x_cursor.h"
#include "tests/ui/support/x_drag_source.h"

namespace varkello::testing {
namespace {

namespace fs = std::filesystem;
using fuzzing::ReferenceFileBytes;

std::string Address(const fs::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string address(uri);
  g_free(uri);
  return address;
}

class FilesIntoWindowTest : public MainWindowTest {
 protected:
  DropOutcome DropAddresses(const std::vector<std::string>& uris, Point at,
                            Offer offer = Offer::AddressesAndText) {
    XDragSource source(uris, offer);
    const Point target = OnMain(at);
    return source.DragTo(target.x, target.y);
  }
  DropOutcome Drop(const std::vector<fs::path>& files, Point at) {
    std::vector<std::string> uris;
    for (const fs::path& file : files) uris.push_back(Address(file));
    return DropAddresses(uris, at);
  }

  // Runs the operation and gives back the one piece it saved into directory.
  std::string SavedPiece(const fs::path& directory) {
    ClickOnMain(kButton1);
    const std::optional<TopLevel> box = WaitForBox("");
    if (!box) return "(no completion message)";
    AnswerWithReturn(*box);
    return ReadFileBytes(directory / "datei1");
  }
  std::string SavedText() { return SavedPiece(root.Path() / "ausgabe"); }

  // A right click on the control, and the first item of its context menu (ours), chosen with the
  // keyboard once the menu is shown; gives back the chooser that has the title, with the pointer
  // over it (no window manager gives it the focus: the keys go where the pointer is).
  std::optional<TopLevel> OpenChooser(Point control, const std::string& title) {
    const Point at = OnMain(control);
    input.ClickAt(at.x, at.y, 3);
    if (!WaitUntil([&] { return x.PopupShown(); })) return std::nullopt;
    input.PressKey(XK_Down);
    input.PressKey(XK_Return);
    std::optional<TopLevel> chooser = WaitForBox(title);
    if (chooser) input.MoveTo(chooser->x + chooser->width / 2, chooser->y + chooser->height / 2);
    return chooser;
  }

  // A file too large for the text area, in Windows-1252, cut by the initial delimiter.
  fs::path LargeWindows1252File() {
    const fs::path log = root.Path() / "alt.log";
    std::string text = "Anfang\n";
    for (int k = 0; text.size() <= (std::size_t{17} << 20); ++k) {
      text += "Gr\xfc\xdf" "e " + std::to_string(k) + " \x80 \x84so\x93\n";
      if (k % 1000 == 0) text += ".";
    }
    WriteFileBytes(log, text);
    return log;
  }

  // Types a path into the chooser's location field and takes it with Return.
  void TypeLocation(const std::string& path) {
    input.PressWithControl(XK_l);
    input.Type(path + "\n");
  }
};

TEST_F(FilesIntoWindowTest, DroppedFilesGoInAtTheDropPointInOrderWithNothingBetween) {
  ClickOnMain(kMemo);
  input.Type("Ende");
  const fs::path first = root.Path() / "Eingabe \xc3\xa4\xc3\xb6\xc3\xbc 1.txt";
  const fs::path second = root.Path() / "zweite Datei.txt";
  WriteFileBytes(first,
                 "Erste Zeile\r\nGr\xc3\xb6\xc3\x9f"
                 "e\n");
  WriteFileBytes(second, "Zweite");

  const DropOutcome outcome = Drop({first, second}, kMemoFirstCharacter);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.requestedTarget, "text/uri-list");
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Erste Zeile\r\nGr\xc3\xb6\xc3\x9f"
                                            "e\nZweiteEnde"));
}

// Short lines, so the busy cursor comes from the size of what goes in, not from a long paragraph.
TEST_F(FilesIntoWindowTest, LargeFileShowsTheBusyCursorWhileItGoesIn) {
  std::string lines;
  while (lines.size() < (std::size_t{8} << 20)) lines += "Eine Zeile eines Protokolls\n";
  const fs::path log = root.Path() / "protokoll.log";
  WriteFileBytes(log, lines);
  const Point memo = OnMain(kMemo);
  const CursorImage watch = FontCursor(x.Display(), XC_watch, memo.x, memo.y);

  XDragSource source({Address(log)});
  ASSERT_TRUE(source.DragTo(memo.x, memo.y).succeeded);
  EXPECT_TRUE(WaitUntil([&] { return CurrentCursor(x.Display()) == watch; }))
      << "no busy cursor while the file went in";
  EXPECT_TRUE(WaitUntil([&] { return CurrentCursor(x.Display()) != watch; },
                        Patience(std::chrono::milliseconds(60000))))
      << "the busy cursor stayed";
  EXPECT_EQ(SavedText(), ReferenceFileBytes(lines));
}

// A file on a slow location: its reads wait at a gate until the test lets them through.
class SlowLocationTest : public FilesIntoWindowTest {
 protected:
  void SetUp() override {
    fs::create_directory(root.Path() / "langsam");
    try {
      held_.emplace(root.Path() / "langsam", "entfernt.txt", Contents());
    } catch (const std::runtime_error& unavailable) {
      GTEST_SKIP() << unavailable.what();
    }
    FilesIntoWindowTest::SetUp();
  }
  // The program goes first: a file it still held open would keep the file system mounted.
  void TearDown() override {
    program_.reset();
    held_.reset();
  }

  // Lines without ".", so the whole text is the one piece; more than one read long.
  static std::string Contents() {
    std::string lines;
    for (int i = 0; lines.size() < (std::size_t{1} << 20); ++i) {
      lines += "Zeile " + std::to_string(i) + " von weit her\n";
    }
    return lines;
  }

  // The job's window over the main window: it bears the program's name, as the main window does.
  std::optional<TopLevel> WaitForProgress() { return WaitForBox("Varkello"); }

  std::optional<HeldFile> held_;
};

// While a read is held, the window goes on answering: its progress window appears, it answers the
// window manager's ping, and it paints again what was uncovered. The drop is answered only once
// the text is in.
TEST_F(SlowLocationTest, WindowAnswersWhileAFileIsReadAndTheDropWaitsForTheText) {
  const Point memo = OnMain(kMemo);
  const ui::ControlDesign& button = DesignOf("Button1");
  const auto buttonPicture = [&] {
    return x.PictureOf(main_->id, button.left, button.top, button.width, button.height);
  };
  XDragSource source({Address(held_->Path())});
  const DropOutcome outcome = source.DragTo(memo.x, memo.y, [&](const auto& answered) {
    ASSERT_TRUE(held_->WaitForHeldRead(Patience(std::chrono::milliseconds(10000))))
        << "the program did not read the file";
    EXPECT_TRUE(WaitForProgress()) << "no progress window while the read was held";
    EXPECT_TRUE(x.AnswersPing(main_->id, Patience(std::chrono::milliseconds(5000))));
    const std::size_t painted = buttonPicture();
    x.Uncover(main_->id, button.left, button.top, button.width, button.height);
    EXPECT_TRUE(WaitUntil([&] { return buttonPicture() == painted; }))
        << "the uncovered button was not painted again";
    EXPECT_FALSE(answered()) << "the drop was answered before the text was in";
    held_->LetAllThrough();
  });
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_TRUE(BoxesGone());
  EXPECT_EQ(SavedText(), ReferenceFileBytes(Contents()));
}

// Escape in the progress window stops a held read: nothing goes in, no box is shown, and the drop
// is answered as not taken.
TEST_F(SlowLocationTest, StoppedReadLeavesTheTextAsItWas) {
  ClickOnMain(kMemo);
  input.Type("Vorher");
  const Point memo = OnMain(kMemo);
  XDragSource source({Address(held_->Path())});
  const DropOutcome outcome = source.DragTo(memo.x, memo.y, [&](const auto&) {
    ASSERT_TRUE(held_->WaitForHeldRead(Patience(std::chrono::milliseconds(10000))));
    const std::optional<TopLevel> progress = WaitForProgress();
    ASSERT_TRUE(progress) << "no progress window while the read was held";
    const std::size_t before = x.PictureOf(progress->id);
    input.MoveTo(progress->x + progress->width / 2, progress->y + progress->height / 2);
    input.PressKey(XK_Escape);
    // The stop is taken when its button greys out; only then may the read go on.
    EXPECT_TRUE(WaitUntil([&] { return x.PictureOf(progress->id) != before; }));
    held_->LetAllThrough();
  });
  EXPECT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_TRUE(BoxesGone());
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Vorher"));
}

// Closing the main window during a held read stops the read once the read under way returns, and
// ends the program; the drop is answered as not taken.
TEST_F(SlowLocationTest, ClosingTheWindowDuringAReadEndsTheProgram) {
  const Point memo = OnMain(kMemo);
  XDragSource source({Address(held_->Path())});
  const DropOutcome outcome = source.DragTo(memo.x, memo.y, [&](const auto&) {
    ASSERT_TRUE(held_->WaitForHeldRead(Patience(std::chrono::milliseconds(10000))));
    x.RequestClose(main_->id);
    // The close request has been taken when the window answers a ping sent after it.
    EXPECT_TRUE(x.AnswersPing(main_->id, Patience(std::chrono::milliseconds(5000))));
    EXPECT_EQ(program_->WaitForExit(std::chrono::milliseconds(0)), -1)
        << "the program ended while its read was held";
    held_->LetAllThrough();
  });
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(program_->WaitForExit(Patience(std::chrono::milliseconds(10000))), 0);
}

TEST_F(FilesIntoWindowTest, DroppedTextWithoutAddressListStillGoesInAsText) {
  const DropOutcome outcome = DropAddresses({"file:///tmp/kein%20Text"}, kMemo, Offer::TextOnly);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.requestedTarget, "UTF8_STRING");
  EXPECT_EQ(SavedText(), ReferenceFileBytes("file:///tmp/kein%20Text\n"));
}

// Each refusal shows a box with only OK and leaves the text as it was: nothing of a refused file,
// and nothing of the good files dropped with it.
TEST_F(FilesIntoWindowTest, RefusedFilesShowABoxAndLeaveTheTextAsItWas) {
  ClickOnMain(kMemo);
  input.Type("Vorher");
  const fs::path binary = root.Path() /
                          "Stra\xc3\x9f"
                          "e.bin";
  WriteFileBytes(binary, std::string("\x7f"
                                     "ELF\0\1",
                                     6));
  const fs::path good = root.Path() / "gut.txt";
  WriteFileBytes(good, "gut");

  const struct {
    const char* what;
    std::vector<fs::path> files;
  } cases[] = {
      {"binary", {binary}},
      {"a good file before a binary one", {good, binary}},
      {"a folder", {root.Path()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DropOutcome outcome = Drop(c.files, kMemoFirstCharacter);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.succeeded) << "a refused drop reported as taken";
    const std::optional<TopLevel> box = WaitForBox("");
    ASSERT_TRUE(box.has_value()) << "no box for the refused drop";
    ASSERT_TRUE(AnswerWithReturn(*box));
  }
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Vorher"));
}

// A file too large for the text area, dropped alone, waits for the click: nothing is asked, the
// delimiter set afterwards cuts it, and the window writes exactly what varkello-split writes of
// it. "Datei entfernen" and typing give the text area back as it was.
TEST_F(FilesIntoWindowTest, LargeFileWaitsForTheClick) {
  ClickOnMain(kMemo);
  input.Type("Vorher");
  const fs::path log = root.Path() / "gro\xc3\x9f.log";
  // About a thousand pieces of lines, some quoted with a delimiter inside, CR LF breaks.
  std::string text;
  for (int k = 0; text.size() <= (std::size_t{17} << 20); ++k) {
    text += "Zeile " + std::to_string(k) + ". ohne Strichpunkt\r\n";
    if (k % 500 == 0) text += k % 1000 == 0 ? ";\"mit; Strichpunkt\"" : ";";
  }
  WriteFileBytes(log, text);

  DropOutcome outcome = Drop({log}, kMemoFirstCharacter);
  EXPECT_TRUE(outcome.finished);
  EXPECT_TRUE(outcome.succeeded) << "the window did not take the file";
  const auto isBox = [&](const TopLevel& w) {
    return w.transientFor == main_->id && w.title.empty();
  };
  // Nothing is asked before the fields are set: a box now would take the delimiter typed next,
  // and the click's files would not be those of -d ";".
  ClickOnMain(CentreOf("Edit1"));
  input.PressWithControl(XK_a);
  input.Type(";");
  ClickOnMain(kButton1);
  const std::optional<TopLevel> done =
      x.WaitForWindow(program_->Pid(), isBox, Patience(std::chrono::milliseconds(120000)));
  ASSERT_TRUE(done.has_value()) << "no completion message";
  ASSERT_TRUE(AnswerWithReturn(*done));
  const ProcessResult reference = RunProcess(
      {VARKELLO_SPLIT, "-d", ";", "-o", (root.Path() / "reference").string(), log.string()});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  EXPECT_TRUE(FilesBelow(root.Path() / "ausgabe") == FilesBelow(root.Path() / "reference"))
      << EntriesIn(root.Path() / "ausgabe") << " files in the window's folder, "
      << EntriesIn(root.Path() / "reference") << " from varkello-split";
  fs::remove_all(root.Path() / "ausgabe");

  // Its context menu's second item lets go of the file.
  input.ClickAt(OnMain(kMemo).x, OnMain(kMemo).y, 3);
  ASSERT_TRUE(WaitUntil([&] { return x.PopupShown(); }));
  input.PressKey(XK_Down);
  input.PressKey(XK_Down);
  input.PressKey(XK_Return);
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Vorher"));
  fs::remove_all(root.Path() / "ausgabe");

  ASSERT_TRUE(Drop({log}, kMemoFirstCharacter).succeeded);
  ClickOnMain(kMemo);
  input.Type("X");
  const std::string typed = SavedText();
  EXPECT_TRUE(typed == ReferenceFileBytes("VorherX") || typed == ReferenceFileBytes("XVorher"))
      << typed;
}

// A waiting file is no dead end: a file dropped on it takes its place, and "Felder leeren" takes it
// with the texts, for Ctrl+Z to bring it back.
TEST_F(FilesIntoWindowTest, FileDroppedOnAWaitingFileTakesItsPlaceAndUndoBringsItBack) {
  ClickOnMain(kMemo);
  input.Type("Vorher");
  const fs::path log = LargeWindows1252File();
  ASSERT_TRUE(Drop({log}, kMemoFirstCharacter).succeeded);
  const fs::path small = root.Path() / "klein.txt";
  WriteFileBytes(small, "Klein");
  const DropOutcome onTheFile = Drop({small}, kMemoFirstCharacter);
  EXPECT_TRUE(onTheFile.succeeded) << "a drop on the waiting file was not taken";
  const std::string dropped = SavedText();
  EXPECT_TRUE(dropped == ReferenceFileBytes("KleinVorher") ||
              dropped == ReferenceFileBytes("VorherKlein"))
      << dropped;
  fs::remove_all(root.Path() / "ausgabe");

  ASSERT_TRUE(Drop({log}, kMemoFirstCharacter).succeeded);
  ClickOnMain(kLabel4);
  input.PressWithControl(XK_z);
  ClickOnMain(kButton1);  // the file is asked about, as it was before the fields were emptied
  const std::optional<TopLevel> question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "the waiting file did not come back";
  input.MoveTo(question->x + question->width / 2, question->y + question->height / 2);
  input.PressKey(XK_Escape);
  ASSERT_TRUE(BoxesGone());
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe"));
}

// A large Windows-1252 file is asked about when the click would split it, naming the first byte
// that is not UTF-8: "Abbrechen" (the default) makes nothing, "Als Windows-1252 splitten" writes
// what varkello-split --encoding=windows-1252 writes.
TEST_F(FilesIntoWindowTest, LargeWindows1252FileIsAskedAboutAtTheClick) {
  const fs::path log = LargeWindows1252File();
  ASSERT_TRUE(Drop({log}, kMemoFirstCharacter).succeeded);
  ClickOnMain(kButton1);
  std::optional<TopLevel> question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "no question for the Windows-1252 file";
  ASSERT_TRUE(AnswerWithReturn(*question));  // the default: Abbrechen
  EXPECT_FALSE(fs::exists(root.Path() / "ausgabe"));

  ClickOnMain(kButton1);
  question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "no question the second time";
  input.MoveTo(question->x + question->width / 2, question->y + question->height / 2);
  input.PressKey(XK_Tab);  // from "Abbrechen" to "Als Windows-1252 splitten"
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone());
  const auto isBox = [&](const TopLevel& w) {
    return w.transientFor == main_->id && w.title.empty();
  };
  const std::optional<TopLevel> done =
      x.WaitForWindow(program_->Pid(), isBox, Patience(std::chrono::milliseconds(120000)));
  ASSERT_TRUE(done.has_value()) << "no completion message";
  ASSERT_TRUE(AnswerWithReturn(*done));
  const ProcessResult reference =
      RunProcess({VARKELLO_SPLIT, "--encoding=windows-1252", "-o",
                  (root.Path() / "reference").string(), log.string()});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  EXPECT_EQ(ReadFileBytes(root / "ausgabe/datei1"),
            "Anfang\nGr\u00fc\u00dfe 0 \u20ac \u201eso\u201c\n")
      << "not converted";
  EXPECT_TRUE(FilesBelow(root.Path() / "ausgabe") == FilesBelow(root.Path() / "reference"))
      << EntriesIn(root.Path() / "ausgabe") << " files in the window's folder, "
      << EntriesIn(root.Path() / "reference") << " from varkello-split";
}

// The window closed while the click's question shows, and the question then answered with yes:
// the split that starts is stopped by the close at once, told as any stop, and the program ends
// with status 0 once that box is answered, leaving no file that is not whole.
TEST_F(FilesIntoWindowTest, CloseDuringTheQuestionStopsTheSplitItStarts) {
  const fs::path log = LargeWindows1252File();
  ASSERT_TRUE(Drop({log}, kMemoFirstCharacter).succeeded);
  ClickOnMain(kButton1);
  const std::optional<TopLevel> question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "no question for the Windows-1252 file";
  x.RequestClose(main_->id);
  input.MoveTo(question->x + question->width / 2, question->y + question->height / 2);
  input.PressKey(XK_Tab);  // "Als Windows-1252 splitten"
  input.PressKey(XK_Return);
  const std::optional<TopLevel> stopped = x.WaitForWindow(
      program_->Pid(),
      [&](const TopLevel& w) {
        return w.transientFor == main_->id && w.title.empty() && w.id != question->id;
      },
      Patience(std::chrono::milliseconds(20000)));
  ASSERT_TRUE(stopped.has_value()) << "the stopped split was not told";
  EXPECT_EQ(program_->WaitForExit(std::chrono::milliseconds(0)), -1)
      << "ended while the box showed";
  ASSERT_TRUE(AnswerWithReturn(*stopped));
  EXPECT_EQ(program_->WaitForExit(std::chrono::milliseconds(20000)), 0);
  const ProcessResult reference =
      RunProcess({VARKELLO_SPLIT, "--encoding=windows-1252", "-o",
                  (root.Path() / "reference").string(), log.string()});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  const auto whole = FilesBelow(root.Path() / "reference");
  for (const auto& [name, bytes] : FilesBelow(root.Path() / "ausgabe")) {
    EXPECT_EQ(bytes, whole.at(name)) << name << " is not whole";
  }
}

// A Windows-1252 file is asked about, as a text editor asks: "Abbrechen" (the default) inserts
// nothing, "Als Windows-1252 einfügen" inserts it converted; a UTF-16 file with its byte-order
// mark simply goes in as its text.
TEST_F(FilesIntoWindowTest, OtherEncodingsGoInAsTheirText) {
  const fs::path cp1252 = root.Path() / "alt.txt";
  WriteFileBytes(cp1252,
                 "Gr\xfc\xdf"
                 "e \x80 \x84so\x93");
  const fs::path utf16 = root.Path() / "breit.txt";
  WriteFileBytes(utf16, std::string("\xff\xfe"
                                    "A\0\xfc\0 \0",
                                    8));

  ASSERT_TRUE(Drop({utf16}, kMemoFirstCharacter).succeeded);
  Drop({cp1252}, kMemoFirstCharacter);
  std::optional<TopLevel> question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "no question for the Windows-1252 file";
  ASSERT_TRUE(AnswerWithReturn(*question));
  Drop({cp1252}, kMemoFirstCharacter);
  question = WaitForBox("");
  ASSERT_TRUE(question.has_value()) << "no question for the Windows-1252 file";
  input.MoveTo(question->x + question->width / 2, question->y + question->height / 2);
  input.PressKey(XK_Tab);  // from "Abbrechen" to "Als Windows-1252 einfügen"
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone());
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Gr\xc3\xbc\xc3\x9f"
                                            "e \xe2\x82\xac "
                                            "\xe2\x80\x9eso\xe2\x80\x9c"
                                            "A\xc3\xbc "));
}

// A message box takes the window's input; a drop is input too.
TEST_F(FilesIntoWindowTest, NoDropIsTakenWhileAMessageBoxIsOpen) {
  ClickOnMain(kMemo);
  input.Type("Vorher");
  const fs::path good = root.Path() / "gut.txt";
  WriteFileBytes(good, "gut");
  ClickOnMain(kButton1);
  const std::optional<TopLevel> box = WaitForBox("");
  ASSERT_TRUE(box.has_value()) << "no completion message";

  EXPECT_FALSE(Drop({good}, kMemo).accepted);
  EXPECT_FALSE(Drop({good}, kEdit2).accepted);
  ASSERT_TRUE(AnswerWithReturn(*box));
  fs::remove(root.Path() / "ausgabe/datei1");
  EXPECT_EQ(SavedText(), ReferenceFileBytes("Vorher"));
}

TEST_F(FilesIntoWindowTest, FolderOrFileDroppedOnTheDirectoryFieldSetsTheFolder) {
  ClickOnMain(kMemo);
  input.Type("Teil");
  const fs::path target = root.Path() / "Ziel \xc3\xa4\xc3\xb6\xc3\xbc";
  const fs::path other = root.Path() / "anderer Ordner";
  fs::create_directories(target);
  fs::create_directories(other);
  WriteFileBytes(other / "liegt hier.txt", "x");

  EXPECT_TRUE(Drop({target}, kEdit2).succeeded);
  EXPECT_EQ(SavedPiece(target), ReferenceFileBytes("Teil"));

  EXPECT_TRUE(Drop({other / "liegt hier.txt"}, kEdit2).succeeded);
  EXPECT_EQ(SavedPiece(other), ReferenceFileBytes("Teil"));

  // No local path: refused, and the field keeps the folder it had.
  const DropOutcome remote = DropAddresses({"sftp://rechner/teile"}, kEdit2);
  EXPECT_TRUE(remote.finished);
  EXPECT_FALSE(remote.succeeded);
  const std::optional<TopLevel> box = WaitForBox("");
  ASSERT_TRUE(box.has_value()) << "no box for the remote folder";
  ASSERT_TRUE(AnswerWithReturn(*box));
  fs::remove(other / "datei1");
  EXPECT_EQ(SavedPiece(other), ReferenceFileBytes("Teil"));
}

TEST_F(FilesIntoWindowTest, TextAreaMenuInsertsTheChosenFileAtTheCursor) {
  ClickOnMain(kMemo);
  input.Type("AB");
  input.PressKey(XK_Left);
  WriteFileBytes(root / "eingabe datei.txt", "-Datei-");

  ASSERT_TRUE(OpenChooser(kMemo, "Text aus Datei einf\xc3\xbcgen")) << "no file chooser";
  input.PressKey(XK_Escape);
  ASSERT_TRUE(BoxesGone());

  ASSERT_TRUE(OpenChooser(kMemo, "Text aus Datei einf\xc3\xbcgen")) << "no chooser the second time";
  TypeLocation(root / "eingabe datei.txt");
  ASSERT_TRUE(BoxesGone()) << "the chooser stayed open";
  EXPECT_EQ(SavedText(), ReferenceFileBytes("A-Datei-B"));
}

TEST_F(FilesIntoWindowTest, DirectoryFieldMenuChoosesAFolderStartingInTheFieldsFolder) {
  fs::create_directories(root.Path() / "start/innen");
  ClickOnMain(kEdit2);
  input.PressWithControl(XK_a);
  input.Type("start");
  ClickOnMain(kMemo);
  input.Type("Teil");

  ASSERT_TRUE(OpenChooser(kEdit2, "Verzeichnis w\xc3\xa4hlen")) << "no folder chooser";
  input.PressKey(XK_Escape);
  ASSERT_TRUE(BoxesGone());
  EXPECT_EQ(SavedPiece(root.Path() / "start"), ReferenceFileBytes("Teil"));

  ASSERT_TRUE(OpenChooser(kEdit2, "Verzeichnis w\xc3\xa4hlen")) << "no chooser the second time";
  // A name typed in the chooser is taken from the folder it shows, and Return opens that folder;
  // a second Return, once the chooser has read the folder, chooses the folder shown.
  const int opened = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opened, 0);
  ASSERT_GE(inotify_add_watch(opened, (root.Path() / "start/innen").c_str(), IN_OPEN), 0);
  TypeLocation("innen");
  char event[sizeof(inotify_event) + NAME_MAX + 1];
  EXPECT_TRUE(WaitUntil([&] { return read(opened, event, sizeof event) > 0; }))
      << "the chooser did not open the folder";
  close(opened);
  input.PressKey(XK_Return);
  ASSERT_TRUE(BoxesGone()) << "the chooser stayed open";
  EXPECT_EQ(SavedPiece(root.Path() / "start/innen"), ReferenceFileBytes("Teil"));
}

}  // namespace
}  // namespace varkello::testing
