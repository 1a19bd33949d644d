// The program as a file manager's "Open with" and a shell start it: files named on its command
// line start in the text area, --help and --version answer without a display, and a wrong option
// is a usage error.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/support/process_runner.h"
#include "tests/ui/support/main_window_test.h"

namespace varkello::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::optional<TopLevel> MainWindowOf(XConnection& x, const RunningProgram& program) {
  return x.WaitForWindow(
      program.Pid(), [](const TopLevel& w) { return w.title == "Varkello" && w.transientFor == 0; },
      Patience(milliseconds(10000)));
}

// Two files, one by its path with a space in its name and one by a file:// address with escapes,
// as a desktop entry's %F hands them over: their texts go in, in order, and are what a click
// saves.
TEST(OpenWith, FilesOnTheCommandLineStartInTheTextArea) {
  TempDirectory root;
  WriteFileBytes(root / "erste Datei.txt", "eins.zwei");
  WriteFileBytes(root / "zweite ü.txt", ".drei");
  const std::string address = "file://" + (root.Path() / "zweite%20%C3%BC.txt").string();
  RunningProgram program(VARKELLO_PROGRAM, root.Path(), {"erste Datei.txt", address});
  XConnection x;
  XInput input(x.Display());
  const std::optional<TopLevel> main = MainWindowOf(x, program);
  ASSERT_TRUE(main.has_value()) << "the main window did not appear";
  // The texts go in before the window takes any input: the first click saves them.
  input.ClickAt(main->x + kButton1.x, main->y + kButton1.y);
  const std::optional<TopLevel> box = x.WaitForWindow(
      program.Pid(), [&](const TopLevel& w) { return w.transientFor == main->id; },
      Patience(milliseconds(10000)));
  ASSERT_TRUE(box.has_value()) << "no completion box";
  EXPECT_EQ(FilesBelow(root.Path() / "ausgabe"),
            (std::map<std::string, std::string>{
                {"datei1", "eins\n"}, {"datei2", "zwei\n"}, {"datei3", "drei\n"}}));
}

// "Open with" a file too large for the text area: no box asks anything before the fields can be
// set, the delimiter set afterwards cuts it, and the files are what varkello-split makes of it.
TEST(OpenWith, LargeFileWaitsForTheFieldsAndTheClick) {
  TempDirectory root;
  std::string text;
  for (int k = 0; text.size() <= (std::size_t{17} << 20); ++k) {
    text += "Zeile " + std::to_string(k) + ". ohne Strichpunkt\n";
    if (k % 2000 == 0) text += ";";
  }
  WriteFileBytes(root / "gross.log", text);
  RunningProgram program(VARKELLO_PROGRAM, root.Path(), {"gross.log"});
  XConnection x;
  XInput input(x.Display());
  const std::optional<TopLevel> main = MainWindowOf(x, program);
  ASSERT_TRUE(main.has_value()) << "the main window did not appear";
  const auto isBox = [&](const TopLevel& w) { return w.transientFor == main->id; };
  // Nothing is asked before the fields are set: a box now would take the delimiter typed next,
  // and the click's files would not be those of -d ";".
  const Point delimiter = CentreOf("Edit1");
  input.ClickAt(main->x + delimiter.x, main->y + delimiter.y);
  input.PressWithControl(XK_a);
  input.Type(";");
  input.ClickAt(main->x + kButton1.x, main->y + kButton1.y);
  ASSERT_TRUE(x.WaitForWindow(program.Pid(), isBox, Patience(milliseconds(120000))))
      << "no completion box";
  const ProcessResult reference = RunProcess(
      {VARKELLO_SPLIT, "-d", ";", "-o", (root.Path() / "reference").string(),
       (root.Path() / "gross.log").string()});
  ASSERT_EQ(reference.exitStatus, 0) << reference.err;
  EXPECT_TRUE(FilesBelow(root.Path() / "ausgabe") == FilesBelow(root.Path() / "reference"));
  EXPECT_EQ(EntriesIn(root.Path() / "ausgabe"),
            static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1)
      << "not cut at the delimiter set after the start";
}

TEST(OpenWith, HelpVersionAndWrongUsageNeedNoDisplay) {
  const auto run = [](const std::string& argument) {
    return RunProcess({"/usr/bin/env", "-u", "DISPLAY", VARKELLO_PROGRAM, argument});
  };
  const ProcessResult help = run("--help");
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: varkello [FILE...]\n")) << help.out;
  EXPECT_EQ(help.err, "");
  const ProcessResult version = run("--version");
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "varkello 0.1.0\n");
  const ProcessResult wrong = run("--bunt=ja");
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err,
            "varkello: unknown option: --bunt\nUsage: varkello [FILE...]\n"
            "Try 'varkello --help' for more information.\n");
}

}  // namespace
}  // namespace varkello::testing
