// "~" in the directory field means the home directory only where a file chooser would read it so.
#include "ui/files/absolute_path.h"
#include "ui/files/home_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_directory.h"
#include "tests/ui/support/gtk_driver.h"
#include "ui/window/unit1.h"

namespace varkello::ui {
namespace {

TEST(ExpandHomeDirectory, OnlyALeadingTildeBeforeASlashOrAlone) {
  const struct {
    const char* typed;
    const char* expanded;
  } cases[] = {
      {"~", "/home/u"},
      {"~/teile", "/home/u/teile"},
      {"~/", "/home/u/"},
      {"~user/teile", "~user/teile"},
      {"./~/teile", "./~/teile"},
      {"a~/b", "a~/b"},
      {"", ""},
      {"~~", "~~"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandHomeDirectory(c.typed, "/home/u"), c.expanded) << c.typed;
}

TEST(AbsolutePath, JoinsTheWorkingDirectoryAndKeepsWhatLinksCouldChange) {
  const struct {
    const char* typed;
    const char* absolute;
  } cases[] = {
      {"./ausgabe", "/home/u/ausgabe"},
      {"ausgabe/", "/home/u/ausgabe"},
      {"a//./b", "/home/u/a/b"},
      {"../x", "/home/u/../x"},  // ".." through a link is not the folder above the text
      {"/tmp/./t", "/tmp/t"},
      {"/", "/"},
      {".", "/home/u"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.typed, "/home/u"), c.absolute) << c.typed;
}

// The window writes below the home directory; nothing named "~" appears where it runs.
TEST(ExpandHomeDirectory, TheWindowSavesIntoTheHomeDirectory) {
  testing::TempDirectory working;
  testing::WorkingDirectory inside(working.Path());
  // Runs at several resolutions share the home directory and may run at once.
  const std::string name = "varkello-home-test-" + std::to_string(::getpid());
  const std::filesystem::path target = std::filesystem::path(g_get_home_dir()) / name;
  std::filesystem::remove_all(target);
  Form1->Edit1.SetText(".");
  Form1->Memo1.SetText("eins.zwei");
  Form1->Edit2.SetText("~/" + name);
  Form1->Edit3.SetText("t");
  Form1->Edit4.SetText("");
  testing::DialogWatcher watcher("gtk-ok");
  testing::Click(Form1->Button1.Widget());
  testing::ProcessEventsUntil([&] { return watcher.Dialog().shown; });
  EXPECT_EQ(testing::ReadFileBytes(target / "t2"), "zwei\n");
  EXPECT_FALSE(std::filesystem::exists(working.Path() / "~"));
  std::filesystem::remove_all(target);
}

}  // namespace
}  // namespace varkello::ui
