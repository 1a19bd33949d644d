// The plan of a run: the files it would write and what it would meet in the directory.
#include "core/run/split_plan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/run/split_and_save.h"
#include "core/text/file_text.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;

struct PlanCase {
  const char* name;
  std::string text;
  std::vector<std::string> existing;  // files in the directory before, relative to it
  std::string nameStart, nameEnd;
  std::int64_t files;
  std::string first, last;  // relative to the directory
  std::int64_t replaced, older;
  std::string firstOlder, lastOlder;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class PlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTable, TellsWhatTheRunWouldDo) {
  const PlanCase& c = GetParam();
  testing::TempDirectory root;
  const std::string dir = root / "out";
  for (const std::string& name : c.existing) {
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    testing::WriteFileBytes(dir + "/" + name, "old");
  }
  const auto before = testing::FilesBelow(root.Path());
  const SplitPlan plan = PlanSplit(".", c.text, dir, c.nameStart, c.nameEnd);
  const auto inDir = [&](const std::string& name) { return name.empty() ? "" : dir + "/" + name; };
  EXPECT_EQ(plan.files, c.files);
  EXPECT_EQ(plan.firstPath, inDir(c.first));
  EXPECT_EQ(plan.lastPath, inDir(c.last));
  EXPECT_EQ(plan.replaced, c.replaced);
  EXPECT_EQ(plan.older, c.older);
  EXPECT_EQ(plan.firstOlderPath, inDir(c.firstOlder));
  EXPECT_EQ(plan.lastOlderPath, inDir(c.lastOlder));
  EXPECT_EQ(testing::FilesBelow(root.Path()), before) << "the plan wrote something";
  EXPECT_EQ(fs::exists(dir), !c.existing.empty()) << "the plan made the directory";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTable,
    ::testing::Values(PlanCase{"EmptyText", "", {}, "datei", "", 0, "", "", 0, 0, "", ""},
                      PlanCase{"MissingDirectory",
                               "a.\"b.c\".d",
                               {},
                               "datei",
                               "",
                               3,
                               "datei1",
                               "datei3",
                               0,
                               0,
                               "",
                               ""},
                      PlanCase{"OlderFilesStayAndOthersDoNotCount",
                               "a.b.c",
                               {"datei1", "datei2", "datei7", "datei10", "datei010", "datei0",
                                "dateiX", "datei3.txt", "datei-4", "andere5"},
                               "datei",
                               "",
                               3,
                               "datei1",
                               "datei3",
                               2,
                               3,
                               "datei7",
                               "datei10"},
                      PlanCase{"NameEnd",
                               "a.b",
                               {"teil2.txt", "teil2", "teil5.txt"},
                               "teil",
                               ".txt",
                               2,
                               "teil1.txt",
                               "teil2.txt",
                               1,
                               1,
                               "teil5.txt",
                               "teil5.txt"},
                      PlanCase{"FolderInTheNameStart",
                               "a.b",
                               {"sub/teil1", "teil3", "sub/teil4"},
                               "sub/teil",
                               "",
                               2,
                               "sub/teil1",
                               "sub/teil2",
                               1,
                               1,
                               "sub/teil4",
                               "sub/teil4"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// With options the plan counts the files the run keeps and names them as the run does; files
// already there count as replaced only when the run writes their very names, and as older ones
// that stay when their numbers, in any width, are the first number or above.
TEST(PlanSplit, CountsAndNamesByTheRunsOptions) {
  testing::TempDirectory root;
  const std::string dir = root / "out";
  fs::create_directory(dir);
  for (const char* name : {"f05", "f11", "f12", "f7", "f0012", "f04"}) {
    testing::WriteFileBytes(dir + "/" + name, "old");
  }
  SplitRules rules;
  rules.trim = true;
  rules.skipEmpty = true;
  rules.firstNumber = 5;
  rules.width = {NumberWidth::Kind::Auto, 0};
  // 7 pieces, one of them only white space: 6 files, numbered 05 … 10.
  const SplitPlan plan = PlanSplit(".", "a.b. .c.d.e.f", dir, "f", "", rules);
  EXPECT_EQ(plan.files, 6);
  EXPECT_EQ(plan.firstPath, dir + "/f05");
  EXPECT_EQ(plan.lastPath, dir + "/f10");
  EXPECT_EQ(plan.replaced, 1);  // f05; f04 comes before the first number
  EXPECT_EQ(plan.older, 4);     // f7 and f0012 (not the run's names), f11, f12
  EXPECT_EQ(plan.firstOlderPath, dir + "/f7");
  EXPECT_EQ(plan.lastOlderPath, dir + "/f12");
}

// A stop that comes while the lines of a block are matched ends the plan after the next line,
// also the plan of titled names, rather than once the whole block has been matched.
TEST(PlanSplit, AStopAmongTheLinesOfABlockEndsIt) {
  // Hands its one block and sets the stop as it does, as a newer forecast would meanwhile.
  class StoppedAsRead final : public TextSource {
   public:
    explicit StoppedAsRead(std::atomic<bool>& stop) : stop_(stop) {}
    Block Next() override {
      stop_ = true;
      return {"# a\nx\n# b\ny\n", true};
    }
    const std::atomic<bool>* Stop() const override { return &stop_; }

   private:
    std::atomic<bool>& stop_;
  };
  testing::TempDirectory root;
  for (const char* names : {"", "f{n}-{title}"}) {
    SCOPED_TRACE(names);
    SplitRules rules;
    rules.lines = LineRule{"^# (.*)", LineRule::Where::before};
    rules.names = names;
    std::atomic<bool> stop{false};
    StoppedAsRead text(stop);
    EXPECT_THROW(PlanSplit("", text, root / "out", "f", "", rules), TextStopped);
  }
}

// What another process holds and what the text itself is: the plan fails as the run then does,
// naming the same file, and the run writes the files before it.
TEST(PlanSplit, FailsWhereTheRunFails) {
  struct State {
    const char* name;
    std::function<std::unique_ptr<testing::LockHolder>(const std::string& dir)> setUp;
    std::string message;  // DIR stands for the directory
  };
  const State states[] = {
      {"PieceFileLockedByFlock",
       [](const std::string& dir) {
         testing::WriteFileBytes(dir + "/f2", "fremd\n");
         return std::make_unique<testing::LockHolder>(dir + "/f2");
       },
       "Unable to create file \"DIR/f2\": locked by another process"},
      {"PieceFileLockedByARecordLock",
       [](const std::string& dir) {
         testing::WriteFileBytes(dir + "/f2", "fremd\n");
         return std::make_unique<testing::LockHolder>(dir + "/f2", testing::LockKind::RecordLock);
       },
       "Unable to create file \"DIR/f2\": locked by another process"},
      {"DirectoryOfAnotherRun",
       [](const std::string& dir) {
         return std::make_unique<testing::LockHolder>(dir, testing::LockKind::Run);
       },
       "Another run is writing into the directory \"DIR\""},
      {"DirectoryLockedByAnotherProgram",
       [](const std::string& dir) { return std::make_unique<testing::LockHolder>(dir); },
       "The directory \"DIR\" is locked by another process"},
      {"TextIsAPieceFile", [](const std::string&) { return nullptr; },
       "\"DIR/f2\" is the text being split; nothing was written to it"},
      {"LinkIntoAMissingFolder",
       [](const std::string& dir) {
         fs::create_symlink("missing/f2", dir + "/f2");
         return nullptr;
       },
       "Unable to create file \"DIR/f2\": No such file or directory"},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    testing::TempDirectory root;
    const std::string dir = root / "out";
    fs::create_directory(dir);
    testing::WriteFileBytes(root / "text", "a.b.c");
    std::string input = root / "text";
    if (std::string(state.name) == "TextIsAPieceFile") {
      fs::rename(input, dir + "/f2");
      input = dir + "/f2";
    }
    const auto holder = state.setUp(dir);
    std::string expected = state.message;
    expected.replace(expected.find("DIR"), 3, dir);
    FileText planned(input);
    EXPECT_EQ(testing::FailureMessageOf([&] { PlanSplit(".", planned, dir, "f", ""); }), expected);
    FileText text(input);
    EXPECT_EQ(testing::FailureMessageOf([&] { SplitAndSave(".", text, dir, "f", ""); }), expected);
  }
}

// As a user without root: a directory or a piece file without write permission.
TEST(PlanSplit, FailsWhereTheRunFailsForAnUnprivilegedUser) {
  testing::TempDirectory root;
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  const std::string closed = root / "closed";
  const std::string file = root / "file";
  fs::create_directory(closed);
  fs::create_directory(file);
  testing::WriteFileBytes(file + "/f1", "fremd\n");
  fs::permissions(file, fs::perms::all, fs::perm_options::add);
  fs::permissions(file + "/f1",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(closed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  const std::string messages = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    std::string both;
    for (const std::string& dir : {closed, closed + "/sub", file}) {
      both += testing::FailureMessageOf([&] { PlanSplit(".", "a", dir, "f", ""); }) + "|" +
              testing::FailureMessageOf([&] { SplitAndSave(".", "a", dir, "f", ""); }) + "\n";
    }
    return both;
  });
  const std::string closedFile = "Unable to create file \"" + closed + "/f1\": Permission denied";
  const std::string subFile = "Unable to create file \"" + closed + "/sub/f1\": Permission denied";
  const std::string fileFile = "Unable to create file \"" + file + "/f1\": Permission denied";
  EXPECT_EQ(messages, closedFile + "|" + closedFile + "\n" + subFile + "|" + subFile + "\n" +
                          fileFile + "|" + fileFile + "\n");
}

// A name end with a folder in it gives each file a folder of its own: the plan finds the first
// one missing, as the run does, and the file already in the folder before it.
TEST(PlanSplit, LooksIntoTheFolderOfEachFile) {
  testing::TempDirectory root;
  const std::string dir = root / "out";
  fs::create_directories(dir + "/f1");
  testing::WriteFileBytes(dir + "/f1/x", "old");
  const std::string failure = "Unable to create file \"" + dir + "/f2/x\": No such file or directory";
  EXPECT_EQ(testing::FailureMessageOf([&] { PlanSplit(".", "a.b", dir, "f", "/x"); }), failure);
  EXPECT_EQ(testing::FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "f", "/x"); }), failure);
  fs::create_directory(dir + "/f2");
  const SplitPlan plan = PlanSplit(".", "a.b", dir, "f", "/x");
  EXPECT_EQ(plan.files, 2);
  EXPECT_EQ(plan.replaced, 1);  // f1/x, which the failed run wrote again
}

// Files of the same name in another width stay, however many the run writes: the plan counts
// them all as left, whether or not their numbers are the run's.
TEST(PlanSplit, CountsOlderFilesOfEveryWidth) {
  testing::TempDirectory root;
  const std::string dir = root / "out";
  fs::create_directory(dir);
  for (int number = 1; number <= 120; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "block%03d", number);
    testing::WriteFileBytes(dir + "/" + name, "old");
  }
  SplitRules rules;
  rules.width = {NumberWidth::Kind::Auto, 0};
  const SplitPlan plan = PlanSplit(".", "a.b.c", dir, "block", "", rules);
  EXPECT_EQ(plan.lastPath, dir + "/block3");
  EXPECT_EQ(plan.replaced, 0);
  EXPECT_EQ(plan.older, 120);
  EXPECT_EQ(plan.firstOlderPath, dir + "/block001");
  EXPECT_EQ(plan.lastOlderPath, dir + "/block120");
}

TEST(PlanSplit, RefusesWhatTheRunRefuses) {
  EXPECT_EQ(testing::FailureMessageOf([] { PlanSplit("", "a", "out", "f", ""); }),
            "No delimiter given");
}

// Titled names are planned by the writer's own pass too: each name made as the run makes it, and
// files the template could name that the run leaves (other numbers, widths or titles) counted as
// older ones; a file without the template's shape is no older file.
TEST(PlanOfTitledNames, CountsReplacedAndOlderFiles) {
  testing::TempDirectory root;
  const std::string dir = root / "out";
  fs::create_directory(dir);
  for (const char* name : {"2-B.md", "02-B.md", "7-Z.md", "x.md", "2-B.txt"}) {
    testing::WriteFileBytes(dir + "/" + name, "old");
  }
  SplitRules rules;
  rules.lines = LineRule{"^# (.*)", LineRule::Where::before};
  rules.names = "{n}-{title}.md";
  const SplitPlan plan = PlanSplit("", "# A\na\n# B\nb\n# C\nc\n", dir, "", "", rules);
  EXPECT_EQ(plan.files, 3);
  EXPECT_EQ(plan.firstPath, dir + "/1-A.md");
  EXPECT_EQ(plan.lastPath, dir + "/3-C.md");
  EXPECT_EQ(plan.replaced, 1);
  EXPECT_EQ(plan.older, 2);
  EXPECT_EQ(plan.firstOlderPath, dir + "/02-B.md");
  EXPECT_EQ(plan.lastOlderPath, dir + "/7-Z.md");
  // The run agrees: it replaces one file, and leaves the others as they were.
  const SaveResult result = SplitAndSave("", "# A\na\n# B\nb\n# C\nc\n", dir, "", "", rules);
  EXPECT_EQ(result.FilesReplaced(), 1);
  EXPECT_EQ(testing::ReadFileBytes(dir + "/7-Z.md"), "old");
}

}  // namespace
}  // namespace varkello
