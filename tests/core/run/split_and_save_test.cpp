// The whole operation, from the five field texts to the files on disk.
#include "core/run/split_and_save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>

#include "core/files/created_files.h"
#include "core/run/split_plan.h"
#include "tests/support/child_process.h"
#include "tests/support/failure_message.h"
#include "tests/support/ragged_text.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FailureMessageOf;
using testing::FilesBelow;
using testing::ReadFileBytes;
using Files = std::map<std::string, std::string>;

struct SaveCase {
  std::string name;
  std::string delimiter, text, directory, nameStart, nameEnd;
  std::int64_t count;
  Files files;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveTable, WritesOneNumberedFilePerPiece) {
  const SaveCase& c = GetParam();
  testing::TempDirectory root;
  testing::WorkingDirectory inside(root.Path());
  EXPECT_EQ(SplitAndSave(c.delimiter, c.text, c.directory, c.nameStart, c.nameEnd).filesWritten,
            c.count);
  EXPECT_EQ(FilesBelow(root.Path()), c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SaveTable,
    ::testing::Values(
        SaveCase{"InitialFields",
                 ".",
                 "a.b.",
                 "./ausgabe",
                 "datei",
                 "",
                 3,
                 {{"ausgabe/datei1", "a\n"}, {"ausgabe/datei2", "b\n"}, {"ausgabe/datei3", ""}}},
        SaveCase{"OnlyADelimiter",
                 ".",
                 ".",
                 "./ausgabe",
                 "datei",
                 "",
                 2,
                 {{"ausgabe/datei1", ""}, {"ausgabe/datei2", ""}}},
        SaveCase{"FirstByteOfDelimiterText",
                 "abc",
                 "xay",
                 "d",
                 "datei",
                 "",
                 2,
                 {{"d/datei1", "x\n"}, {"d/datei2", "y\n"}}},
        SaveCase{"EmptyNames", ".", "a.b", "d", "", "", 2, {{"d/1", "a\n"}, {"d/2", "b\n"}}},
        SaveCase{"NameEnd",
                 ".",
                 "a.b",
                 "d",
                 "datei",
                 ".txt",
                 2,
                 {{"d/datei1.txt", "a\n"}, {"d/datei2.txt", "b\n"}}},
        SaveCase{
            "DirectoryEndingInSlash", ".", "a", "out/", "datei", "", 1, {{"out/datei1", "a\n"}}},
        SaveCase{"LineBreaksBecomeLineFeeds",
                 ".",
                 "Satz\r\neins. Satz\rzwei.",
                 "d",
                 "s",
                 "",
                 3,
                 {{"d/s1", "Satz\neins\n"}, {"d/s2", " Satz\nzwei\n"}, {"d/s3", ""}}},
        SaveCase{"QuotedPiecesKeepTheirDelimiters",
                 ".",
                 "\"Dr. No\".x",
                 "d",
                 "f",
                 "",
                 2,
                 {{"d/f1", "Dr. No\n"}, {"d/f2", "x\n"}}},
        SaveCase{"MultiByteDelimiter",
                 "\xc3\xa4",
                 "x\xc3\xa4y\xc3\xb6z",
                 "d",
                 "f",
                 "",
                 2,
                 {{"d/f1", "x\n"}, {"d/f2", "y\xc3\xb6z\n"}}},
        SaveCase{"BackslashDirectoryIsOneName",
                 ".",
                 "a.b",
                 "a\\b",
                 "f",
                 "",
                 2,
                 {{"a\\b/f1", "a\n"}, {"a\\b/f2", "b\n"}}},
        SaveCase{"RepeatedSlashesInDirectory", ".", "a", "a//b", "f", "", 1, {{"a/b/f1", "a\n"}}},
        SaveCase{"SlashInNameStart", ".", "a", "d", "/sub", "", 1, {{"d/sub1", "a\n"}}},
        SaveCase{"TenAndMore",
                 ",",
                 ",,,,,,,,,,",
                 "d",
                 "",
                 "",
                 11,
                 {{"d/1", ""},
                  {"d/2", ""},
                  {"d/3", ""},
                  {"d/4", ""},
                  {"d/5", ""},
                  {"d/6", ""},
                  {"d/7", ""},
                  {"d/8", ""},
                  {"d/9", ""},
                  {"d/10", ""},
                  {"d/11", ""}}}),
    [](const auto& testCase) { return testCase.param.name; });

class SplitAndSaveTest : public ::testing::Test {
 protected:
  testing::TempDirectory root;
};

TEST_F(SplitAndSaveTest, EmptyTextCreatesTheDirectoryAndNoFile) {
  EXPECT_EQ(SplitAndSave(".", "", root / "a/b", "datei", "").filesWritten, 0);
  EXPECT_TRUE(fs::is_directory(root.Path() / "a/b"));
  EXPECT_TRUE(FilesBelow(root.Path()).empty());
}

TEST_F(SplitAndSaveTest, SecondRunReplacesItsFilesAndLeavesHigherNumbers) {
  const std::string dir = root / "out";
  SplitAndSave(".", "one.two.three", dir, "datei", "");
  EXPECT_EQ(SplitAndSave(".", "eins", dir, "datei", "").filesWritten, 1);
  EXPECT_EQ(FilesBelow(dir),
            (Files{{"datei1", "eins\n"}, {"datei2", "two\n"}, {"datei3", "three\n"}}));
}

TEST_F(SplitAndSaveTest, RefusedInputTouchesNoFileSystem) {
  EXPECT_EQ(FailureMessageOf([&] { SplitAndSave("", "a.b", root / "d", "f", ""); }),
            "No delimiter given");
  EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b", "", "f", ""); }),
            "Cannot create empty directory");
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

TEST_F(SplitAndSaveTest, DirectoryBelowARegularFileFailsAtTheFirstFile) {
  testing::WriteFileBytes(root / "file", "x");
  const std::string dir = root / "file/sub";
  EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "f", ""); }),
            "Unable to create file \"" + dir + "/f1\": Not a directory");
}

// The first file's failure names why the directory could not be made, not the missing directory
// that followed from it.
TEST_F(SplitAndSaveTest, DirectoryThatCannotBeMadeGivesItsOwnReason) {
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  const std::string dir = root / "read-only/ausgabe";
  fs::create_directory(root.Path() / "read-only");
  fs::permissions(root.Path() / "read-only",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string outcome = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    return FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "datei", ""); });
  });
  if (outcome == "cannot drop root") GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(outcome, "Unable to create file \"" + dir + "/datei1\": Permission denied");
  EXPECT_FALSE(fs::exists(dir));
}

// A stop request is honoured before the next file: the files before it are complete.
TEST_F(SplitAndSaveTest, StopRequestEndsTheRunBeforeTheNextFile) {
  std::atomic<bool> stop{false};
  SaveControl control;
  control.stopRequested = &stop;
  control.onProgress = [&stop](const SaveProgress& done) {
    if (done.filesWritten == 2) stop = true;
  };
  const std::string dir = root / "out";
  testing::RaggedText text("eins.\"zwei.\".drei.vier", 1, 3);
  const SaveResult result = SplitAndSave(".", text, dir, "f", "", {}, control);
  EXPECT_EQ(result.filesWritten, 2);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(FilesBelow(dir), (Files{{"f1", "eins\n"}, {"f2", "zwei.\n"}}));
}

// A stop inside a piece whose end has not been read yet reads no further: the piece's file, which
// holds only part of it, is removed and named. With the whole text at hand the piece is completed.
TEST_F(SplitAndSaveTest, StopInsideAPieceRemovesItsUnfinishedFile) {
  const std::string text = "eins.zwei.dreiundzwanzig.vier";
  std::atomic<bool> stop{false};
  SaveControl control;
  control.stopRequested = &stop;
  control.onProgress = [&stop](const SaveProgress& done) {
    if (done.bytesRead >= 14) stop = true;  // inside "dreiundzwanzig"
  };
  testing::RaggedText blocks(text, 7, 2);
  std::vector<CreatedFile> created;
  control.createdFiles = &created;
  const SaveResult stopped = SplitAndSave(".", blocks, root / "read", "f", "", {}, control);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.filesWritten, 2);
  EXPECT_EQ(stopped.filesCreated, 2);  // the removed one is none of the created
  EXPECT_EQ(created.size(), 2U);
  EXPECT_EQ(stopped.removedFile, root / "read" + "/f3");
  EXPECT_EQ(FilesBelow(root / "read"), (Files{{"f1", "eins\n"}, {"f2", "zwei\n"}}));

  stop = false;
  control.onProgress = [&stop](const SaveProgress& done) {
    if (done.filesWritten == 0) stop = true;
  };
  const SaveResult held = SplitAndSave(".", "eins", root / "held", "f", "", {}, control);
  EXPECT_EQ(held.filesWritten, 1);
  EXPECT_EQ(held.removedFile, "");
  EXPECT_EQ(FilesBelow(root / "held"), (Files{{"f1", "eins\n"}}));
}

// The directory is another run's while it writes there: this run is refused before any file. A
// lock some other program holds on it refuses the run too, named as that.
TEST_F(SplitAndSaveTest, DirectoryAnotherRunWritesIntoIsRefused) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  {
    testing::LockHolder otherRun(dir, testing::LockKind::Run);
    EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "f", ""); }),
              "Another run is writing into the directory \"" + dir + "\"");
    EXPECT_TRUE(fs::is_empty(dir));
  }
  {
    testing::LockHolder otherProgram(dir);
    EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "f", ""); }),
              "The directory \"" + dir + "\" is locked by another process");
    EXPECT_TRUE(fs::is_empty(dir));
  }
  EXPECT_EQ(SplitAndSave(".", "a.b", dir, "f", "").filesWritten, 2);
}

// The files a run created new are listed, and taking them back removes exactly those that are
// still as the run left them: not the file it replaced, not one put in a created one's place since,
// not one changed since (though its size is the same), not an unrelated file.
TEST_F(SplitAndSaveTest, CreatedFilesAreListedAndTakenBackWhileUnchanged) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  testing::WriteFileBytes(dir + "/f2", "alt\n");
  testing::WriteFileBytes(dir + "/notiz", "fremd\n");
  std::vector<CreatedFile> created;
  SaveControl control;
  control.createdFiles = &created;
  const SaveResult result = SplitAndSave(".", "a.b.c.d.e", dir, "f", "", {}, control);
  EXPECT_EQ(result.filesWritten, 5);
  EXPECT_EQ(result.filesCreated, 4);
  EXPECT_EQ(result.FilesReplaced(), 1);
  std::vector<std::string> paths;
  for (const CreatedFile& file : created) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{dir + "/f1", dir + "/f3", dir + "/f4", dir + "/f5"}));

  testing::WriteFileBytes(dir + "/f4.neu", "neu\n");
  fs::rename(dir + "/f4.neu", dir + "/f4");
  testing::WriteFileBytes(dir + "/f3", "X\n");  // in place, the same size
  fs::last_write_time(dir + "/f3", fs::last_write_time(dir + "/f3") + std::chrono::seconds(1));
  {
    testing::LockHolder otherRun(dir, testing::LockKind::Run);
    const TakenBack notNow = RemoveCreatedFiles(created);
    EXPECT_EQ(notNow.heldBy, "Another run is writing into the directory \"" + dir + "\"");
    EXPECT_EQ(notNow.removed, 0);
    EXPECT_EQ(notNow.examined, 0u);
    EXPECT_TRUE(fs::exists(dir + "/f1"));
  }
  // Stopped after the first file: it goes, and the rest are as they were for a later try.
  std::vector<std::size_t> heard;
  const TakenBack stopped = RemoveCreatedFiles(created, [&heard](std::size_t examined) {
    heard.push_back(examined);
    return false;
  });
  EXPECT_EQ(heard, std::vector<std::size_t>{1});
  EXPECT_EQ(stopped.examined, 1u);
  EXPECT_EQ(stopped.removed, 1);
  EXPECT_FALSE(fs::exists(dir + "/f1"));
  created.erase(created.begin());
  const TakenBack taken = RemoveCreatedFiles(created);
  EXPECT_EQ(taken.removed, 1);
  EXPECT_EQ(taken.changed, 2);
  EXPECT_EQ(taken.examined, 3u);
  EXPECT_EQ(FilesBelow(dir),
            (Files{{"f2", "b\n"}, {"f3", "X\n"}, {"f4", "neu\n"}, {"notiz", "fremd\n"}}));
}

// Files named by the line that ends their piece: written to a file without a name and given their
// own, replacing an older file of that name as any run does; the plan names them as the run does;
// taking back removes the new ones by their names; a stop inside such a piece leaves nothing of it.
TEST_F(SplitAndSaveTest, FilesNamedAtTheirEndAreMovedPlannedAndTakenBack) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  testing::WriteFileBytes(dir + "/users.sql", "alt\n");
  const std::string dump = "a;\n-- end of users\nb;\n-- end of orders\nc;\n-- end of users\n";
  SplitRules rules;
  rules.lines = LineRule{"^-- end of (\\w+)", LineRule::Where::after};
  rules.skipEmpty = true;
  rules.names = "{title}.sql";
  const SplitPlan plan = PlanSplit("", dump, dir, "", "", rules);
  EXPECT_EQ(plan.files, 3);
  EXPECT_EQ(plan.firstPath, dir + "/users.sql");
  EXPECT_EQ(plan.lastPath, dir + "/users-2.sql");
  EXPECT_EQ(plan.replaced, 1);

  std::vector<CreatedFile> created;
  SaveControl control;
  control.createdFiles = &created;
  testing::RaggedText blocks(dump, 1, 3);
  const SaveResult result = SplitAndSave("", blocks, dir, "", "", rules, control);
  EXPECT_EQ(result.filesWritten, 3);
  EXPECT_EQ(result.filesCreated, 2);
  std::vector<std::string> paths;
  for (const CreatedFile& file : created) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{dir + "/orders.sql", dir + "/users-2.sql"}));
  EXPECT_EQ(FilesBelow(dir), (Files{{"users.sql", "a;\n-- end of users\n"},
                                    {"orders.sql", "b;\n-- end of orders\n"},
                                    {"users-2.sql", "c;\n-- end of users\n"}}));
  EXPECT_EQ(RemoveCreatedFiles(created).removed, 2);
  EXPECT_EQ(FilesBelow(dir), (Files{{"users.sql", "a;\n-- end of users\n"}}));

  std::atomic<bool> stop{false};
  control.stopRequested = &stop;
  control.onProgress = [&stop](const SaveProgress& done) {
    if (done.bytesRead >= 22) stop = true;  // inside the second piece, its title not yet read
  };
  testing::RaggedText again(dump, 2, 2);
  const SaveResult stopped = SplitAndSave("", again, root / "stopped", "", "", rules, control);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.filesWritten, 1);
  EXPECT_EQ(stopped.removedFile, root / "stopped" + "/{title}.sql");
  EXPECT_EQ(testing::NamesIn(root / "stopped"), (std::vector<std::string>{"users.sql"}));
}

// While a piece waits for its name, nothing stands at any name in the folder that another user
// could aim with a link: links planted at names a run might once have used lead nowhere new.
TEST_F(SplitAndSaveTest, APieceAwaitingItsNameCannotBeAimedAt) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  testing::WriteFileBytes(root / "victim", "geheim\n");
  std::vector<std::string> planted;
  for (int k = 1; k <= 3; ++k) {
    planted.push_back(".varkello-" + std::to_string(::getpid()) + "-" + std::to_string(k) +
                      ".part");
    fs::create_symlink(root / "victim", dir + "/" + planted.back());
  }
  SplitRules rules;
  rules.lines = LineRule{"^-- end of (\\w+)", LineRule::Where::after};
  rules.names = "{title}.sql";
  const std::string dump = "a;\n-- end of users\nb;\n-- end of orders\n";
  const SaveResult result = SplitAndSave("", dump, dir, "", "", rules);
  EXPECT_EQ(result.filesWritten, 2);
  EXPECT_EQ(testing::ReadFileBytes(root / "victim"), "geheim\n");
  std::vector<std::string> entries = planted;
  entries.insert(entries.end(), {"orders.sql", "users.sql"});
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(testing::NamesIn(dir), entries);
  EXPECT_EQ(testing::ReadFileBytes(dir + "/orders.sql"), "b;\n-- end of orders\n");
}

// A link at a file's name: a file named as its piece begins is written through it, as any piece
// file is; one moved to its name at the end would replace the link, and fails instead. The plan
// says the same as the run in both cases.
TEST_F(SplitAndSaveTest, ALinkAtATitledNameIsWrittenThroughOrRefusedAsThePlanSays) {
  struct Case {
    const char* name;
    LineRule rule;
    std::string text;
    std::string failure;  // "(no failure)": the run writes through the link
  };
  const std::string dir = root / "out";
  const Case cases[] = {
      {"named as it begins", {"^# (\\w)", LineRule::Where::before}, "# a\n", "(no failure)"},
      {"named at its end", {"^END (\\w)", LineRule::Where::after}, "x\nEND a\n",
       "Unable to create file \"" + dir + "/a.txt\": File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    testing::WriteFileBytes(dir + "/target.txt", "alt\n");
    fs::create_symlink("target.txt", dir + "/a.txt");
    SplitRules rules;
    rules.lines = c.rule;
    rules.skipEmpty = true;
    rules.names = "{title}.txt";
    EXPECT_EQ(FailureMessageOf([&] { PlanSplit("", c.text, dir, "", "", rules); }), c.failure);
    EXPECT_EQ(FailureMessageOf([&] { SplitAndSave("", c.text, dir, "", "", rules); }), c.failure);
    EXPECT_TRUE(fs::is_symlink(dir + "/a.txt"));
    const bool written = c.failure == "(no failure)";
    EXPECT_EQ(FilesBelow(dir).at("target.txt"), written ? c.text : "alt\n");
    EXPECT_EQ(testing::EntriesIn(dir), 2u);  // no hidden part left
  }
}

TEST_F(SplitAndSaveTest, FailureStopsAtThePieceAndKeepsTheFilesBefore) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  fs::create_symlink("/dev/full", dir + "/f2");
  EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b.c", dir, "f", ""); }),
            "Stream write error");
  EXPECT_EQ(ReadFileBytes(dir + "/f1"), "a\n");
  EXPECT_FALSE(fs::exists(dir + "/f3"));
}

TEST_F(SplitAndSaveTest, LockedPieceFileStopsTheRunUntouched) {
  const std::string dir = root / "out";
  fs::create_directory(dir);
  testing::WriteFileBytes(dir + "/f2", "kept\n");
  testing::LockHolder holder(dir + "/f2");
  EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b.c", dir, "f", ""); }),
            "Unable to create file \"" + dir + "/f2\": locked by another process");
  EXPECT_EQ(FilesBelow(dir), (Files{{"f1", "a\n"}, {"f2", "kept\n"}}));
}

TEST_F(SplitAndSaveTest, ProgressCountsEveryFileWrittenAndTheBytesRead) {
  std::vector<std::pair<std::int64_t, std::uint64_t>> reports;
  SaveControl control;
  control.onProgress = [&](const SaveProgress& done) {
    reports.emplace_back(done.filesWritten, done.bytesRead);
  };
  const std::string text = "a.\"b.c\".";
  SplitAndSave(".", text, root / "out", "f", "", {}, control);
  EXPECT_EQ(reports,
            (std::vector<std::pair<std::int64_t, std::uint64_t>>{{1, 8}, {2, 8}, {2, 8}, {3, 8}}));

  reports.clear();
  std::filesystem::create_directory(root.Path() / "full");
  std::filesystem::create_symlink("/dev/full", root / "full/f2");
  FailureMessageOf([&] { SplitAndSave(".", "a.b.c", root / "full", "f", "", {}, control); });
  EXPECT_EQ(reports, (std::vector<std::pair<std::int64_t, std::uint64_t>>{{1, 5}}));
}

// The lock goes on the folder the files land in: a run whose name start names a folder below the
// directory is refused while another run writes into that folder, and not for a run into the
// directory above it.
TEST(SplitAndSave, LocksTheFolderTheFilesLandIn) {
  testing::TempDirectory root;
  const std::string dir = root / "o";
  fs::create_directories(dir + "/sub");
  {
    testing::LockHolder otherRun(dir + "/sub", testing::LockKind::Run);
    EXPECT_EQ(FailureMessageOf([&] { SplitAndSave(".", "a.b", dir, "sub/datei", ""); }),
              "Another run is writing into the directory \"" + dir + "/sub\"");
    EXPECT_EQ(FailureMessageOf([&] { PlanSplit(".", "a.b", dir, "sub/datei", ""); }),
              "Another run is writing into the directory \"" + dir + "/sub\"");
    EXPECT_EQ(SplitAndSave(".", "a.b", dir, "datei", "").filesWritten, 2);
  }
  EXPECT_EQ(FilesBelow(dir + "/sub"), Files{});
  EXPECT_EQ(SplitAndSave(".", "a.b", dir, "sub/datei", "").filesWritten, 2);
}

// A folder that may be written but not read cannot be locked: the run goes on and says so, and
// the plan says so too and finds the file the run replaces by its name (as a user without root,
// for whom the permission counts).
TEST(SplitAndSave, SaysWhenTheFolderCannotBeLocked) {
  testing::TempDirectory root;
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  const std::string dropBox = root / "drop";
  fs::create_directory(dropBox);
  fs::permissions(dropBox, fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec |
                               fs::perms::others_write | fs::perms::others_exec);
  const std::string said = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    std::string warnings;
    SaveControl control;
    control.onWarning = [&warnings](const std::string& message) { warnings += message + "\n"; };
    testing::WriteFileBytes(dropBox + "/f2", "alt\n");
    const SplitPlan plan = PlanSplit(".", "a.b", dropBox, "f", "");
    if (plan.unlockable) warnings += UnlockedMessage(*plan.unlockable) + "\n";
    warnings += "replaces " + std::to_string(plan.replaced) + "\n";
    warnings +=
        std::to_string(SplitAndSave(".", "a.b", dropBox, "f", "", {}, control).filesWritten);
    return warnings;
  });
  const std::string warning = "The directory \"" + dropBox +
                              "\" cannot be locked (Permission denied): another run could write "
                              "into it meanwhile\n";
  EXPECT_EQ(said, warning + "replaces 1\n" + warning + "2");
  EXPECT_EQ(FilesBelow(dropBox), (Files{{"f1", "a\n"}, {"f2", "b\n"}}));
}

// In a folder that cannot be locked a second run may write between this run's files: a run whose
// earlier file was rewritten or replaced meanwhile fails naming it, rather than report its
// pieces saved; one whose files all stand as it closed them succeeds.
TEST(SplitAndSave, FailsWhenAFileChangedInAFolderThatCannotBeLocked) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> otherRun;  // done to f1 once f2 is written
    const char* failure;  // the file named, or none
  };
  const std::vector<Case> cases = {
      {"left alone", [](const std::string&) {}, nullptr},
      {"rewritten", [](const std::string& file) { testing::WriteFileBytes(file, "x\ny\n"); },
       "f1"},
      {"replaced",
       [](const std::string& file) {
         testing::WriteFileBytes(file + ".new", "a\n");
         fs::rename(file + ".new", file);
       },
       "f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory root;
    fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
    const std::string dropBox = root / "drop";
    fs::create_directory(dropBox);
    fs::permissions(dropBox, fs::perms::owner_write | fs::perms::owner_exec |
                                 fs::perms::others_write | fs::perms::others_exec);
    const std::string said = testing::RunInChild([&] {
      if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
      SaveControl control;
      control.onFileWritten = [&](const std::string& path) {
        if (path == dropBox + "/f2") c.otherRun(dropBox + "/f1");
      };
      return FailureMessageOf([&] { SplitAndSave(".", "a.b.c", dropBox, "f", "", {}, control); });
    });
    if (c.failure == nullptr) {
      EXPECT_EQ(said, "(no failure)");
    } else {
      EXPECT_EQ(said, "\"" + dropBox + "/" + c.failure +
                          "\" changed after this run wrote it: the directory could not be locked, "
                          "and another run or program wrote into it meanwhile");
    }
  }
}

// A stop that came as the text ended still ends the run as stopped, with every piece whose end
// was read whole: the last one ended by the end of the text.
TEST(SplitAndSave, StopThatCameAsTheTextEndedIsAStop) {
  testing::TempDirectory root;
  std::atomic<bool> stop = false;
  struct EndThenStop final : TextSource {
    explicit EndThenStop(std::atomic<bool>& stop) : stop_(stop) {}
    Block Next() override {
      if (!given_) {
        given_ = true;
        return {"eins.zwei", false};
      }
      stop_ = true;  // the signal arrives as the input ends
      return {{}, true};
    }
    std::atomic<bool>& stop_;
    bool given_ = false;
  } text(stop);
  SaveControl control;
  control.stopRequested = &stop;
  const SaveResult result = SplitAndSave(".", text, root / "out", "f", "", {}, control);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.filesWritten, 2);
  EXPECT_EQ(result.removedFile, "");
  EXPECT_EQ(FilesBelow(root / "out"), (Files{{"f1", "eins\n"}, {"f2", "zwei\n"}}));
}

}  // namespace
}  // namespace varkello

namespace varkello {
namespace {

// A file that changes between the count and the writing pass, as a log being written does: its
// text is given once whole, and going back to its start after the first reading finds it grown
// or shrunk.
class ChangingText final : public TextSource {
 public:
  ChangingText(std::string before, std::string after)
      : text_(std::move(before)), after_(std::move(after)) {}
  Block Next() override {
    if (given_) return {{}, true};
    given_ = true;
    return {text_, true};
  }
  bool Rewind() override {
    if (given_) text_ = after_;
    given_ = false;
    return true;
  }

 private:
  std::string text_, after_;
  bool given_ = false;
};

// What was counted is what is written: a text that grew writes the counted files with names of
// one width, and --max-files holds; one that shrank fails instead of writing fewer files.
TEST(SplitAndSave, WritesTheTextAsItWasCounted) {
  testing::TempDirectory root;
  SplitRules rules;
  rules.width = {NumberWidth::Kind::Auto, 0};
  std::int64_t counted = -1;
  SaveControl control;
  control.onCounted = [&counted](std::int64_t files) { counted = files; };
  ChangingText grown("a.b.c", "a.b.c.d.e.f.g.h.i.j.k.l");
  const SaveResult result = SplitAndSave(".", grown, root / "grown", "f", "", rules, control);
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(result.filesWritten, 3);
  EXPECT_EQ(testing::FilesBelow(root / "grown"),
            (std::map<std::string, std::string>{{"f1", "a\n"}, {"f2", "b\n"}, {"f3", "c\n"}}));
  ChangingText shrunk("a.b.c.d", "a.b");
  EXPECT_EQ(testing::FailureMessageOf(
                [&] { SplitAndSave(".", shrunk, root / "shrunk", "f", "", rules, control); }),
            "The text became shorter while it was split");
}

// A count the caller has from a plan of the same text (the window's forecast) is taken as it is:
// the text is read once, and the count is told and sets the names' width as the run's own would.
TEST(SplitAndSave, TakesAKnownCountInsteadOfCountingAgain) {
  testing::TempDirectory root;
  SplitRules rules;
  rules.width = {NumberWidth::Kind::Auto, 0};
  std::int64_t told = -1;
  SaveControl control;
  control.onCounted = [&told](std::int64_t files) { told = files; };
  control.knownFiles = 3;
  ChangingText readOnce("a.b.c", "read twice");  // a second reading would find other text
  const SaveResult result = SplitAndSave(".", readOnce, root / "o", "f", "", rules, control);
  EXPECT_EQ(told, 3);
  EXPECT_EQ(result.filesWritten, 3);
  EXPECT_EQ(testing::FilesBelow(root / "o"),
            (std::map<std::string, std::string>{{"f1", "a\n"}, {"f2", "b\n"}, {"f3", "c\n"}}));
}

}  // namespace
}  // namespace varkello

namespace varkello {
namespace {

// A write that fails inside a piece (here past a file size limit, as on a full disk) leaves the
// file with what was written; the failure hands back what the run did, and the file it created
// is listed as it stands, so that it can be taken back like the files completed before it.
TEST(SplitAndSave, AFailedRunHandsBackItsFilesForTakingBack) {
  testing::TempDirectory root;
  const std::string out = root / "o";
  std::filesystem::create_directory(out);
  testing::WriteFileBytes(root / "o/f1", "old\n");
  const std::string outcome = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no file size limit");
    std::vector<CreatedFile> created;
    SaveControl control;
    control.createdFiles = &created;
    try {
      SplitAndSave(".", "a.b." + std::string(30, 'x') + ".c", out, "f", "", {}, control);
      return std::string("no failure");
    } catch (const RunFailure& failure) {
      const SaveResult& result = failure.Result();
      if (result.filesWritten != 2 || result.filesCreated != 1 || result.FilesReplaced() != 1) {
        return "result " + std::to_string(result.filesWritten) + " written, " +
               std::to_string(result.filesCreated) + " created";
      }
      if (created.size() != 2 || created[1].path != out + "/f3") return std::string("listed");
      if (std::filesystem::file_size(out + "/f3") != 10) return std::string("not partial");
      const TakenBack taken = RemoveCreatedFiles(created);
      return "removed " + std::to_string(taken.removed) + ", changed " +
             std::to_string(taken.changed);
    }
  });
  EXPECT_EQ(outcome, "removed 2, changed 0");
  EXPECT_EQ(testing::FilesBelow(out), (std::map<std::string, std::string>{{"f1", "a\n"}}));
}

}  // namespace
}  // namespace varkello
