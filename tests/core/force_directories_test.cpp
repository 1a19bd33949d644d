// Directory creation on a real file system.
#include "core/force_directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

// Runs ForceDirectories on a real file system and checks both what it returns and what lies on
// disk afterwards. The table test gives each case a directory of its own, while the tests for
// relative paths and permissions work in the fixture's root. An obstacle in the way is reported by
// the returned false, whereas an empty path throws.
class ForceDirectoriesTest : public ::testing::Test {
 protected:
  TempDirectory root;
};

TEST_F(ForceDirectoriesTest, CreatesEveryMissingParent) {
  fs::create_directory(root.Path() / "a");
  EXPECT_TRUE(ForceDirectories(root / "a/b/c"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "a/b/c"));
}

TEST_F(ForceDirectoriesTest, ExistingDirectoryIsLeftAlone) {
  fs::create_directory(root.Path() / "a");
  testing::WriteFileBytes(root / "a/keep", "x");
  EXPECT_TRUE(ForceDirectories(root / "a"));
  EXPECT_EQ(testing::ReadFileBytes(root / "a/keep"), "x");
}

TEST_F(ForceDirectoriesTest, TrailingAndRepeatedSlashesAreOneSeparator) {
  for (const std::string dir : {"t/", "u//", "v//w", "x///y//"}) {
    EXPECT_TRUE(ForceDirectories(root / dir)) << dir;
    EXPECT_TRUE(fs::is_directory(root / dir)) << dir;
  }
}

TEST_F(ForceDirectoriesTest, RelativePathsStartAtTheWorkingDirectory) {
  // The paths below are relative, and the checks go through the absolute root, so directories made
  // anywhere else would not be found.
  testing::WorkingDirectory inside(root.Path());
  EXPECT_TRUE(ForceDirectories("./ausgabe"));
  EXPECT_TRUE(ForceDirectories("eins/zwei"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "ausgabe"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "eins/zwei"));
}

// A backslash is part of a name on Linux, not a separator.
TEST_F(ForceDirectoriesTest, BackslashIsAnOrdinaryByte) {
  EXPECT_TRUE(ForceDirectories(root / "a\\b"));
  EXPECT_TRUE(fs::is_directory(root / "a\\b"));
  EXPECT_FALSE(fs::exists(root / "a"));
}

TEST_F(ForceDirectoriesTest, RegularFileAsParentGivesFalseAndCreatesNothing) {
  testing::WriteFileBytes(root / "file", "x");
  EXPECT_FALSE(ForceDirectories(root / "file/b/c"));
  EXPECT_FALSE(ForceDirectories(root / "file"));
  EXPECT_EQ(testing::ReadFileBytes(root / "file"), "x");
}

TEST_F(ForceDirectoriesTest, SymbolicLinkToDirectoryCountsAsDirectory) {
  fs::create_directory(root.Path() / "real");
  fs::create_directory_symlink(root.Path() / "real", root.Path() / "link");
  EXPECT_TRUE(ForceDirectories(root / "link/new"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "real/new"));
}

TEST_F(ForceDirectoriesTest, RootNeedsNothing) {
  EXPECT_TRUE(ForceDirectories("/"));
  EXPECT_TRUE(ForceDirectories("//"));
}

TEST_F(ForceDirectoriesTest, NewDirectoriesGetAllPermissionsLessTheUmask) {
  // The umask belongs to the whole process. It is put back before the first ASSERT, which returns
  // from the test on failure and would leave 027 in force for later tests.
  const mode_t previous = ::umask(027);
  const bool made = ForceDirectories(root / "m/n");
  ::umask(previous);
  ASSERT_TRUE(made);
  for (const char* dir : {"m", "m/n"}) {
    struct stat status {};
    ASSERT_EQ(::stat((root / dir).c_str(), &status), 0);
    // 0777 without the bits of 027 is 0750. The mask 07777 drops the file type but keeps the
    // set-id and sticky bits, so those must be clear too. The parent "m" is held to the same mode
    // as the directory asked for.
    EXPECT_EQ(status.st_mode & 07777, 0750u) << dir;
  }
}

TEST_F(ForceDirectoriesTest, EmptyDirectoryTextFails) {
  EXPECT_EQ(testing::FailureMessageOf([] { ForceDirectories(""); }),
            "Cannot create empty directory");
}

}  // namespace
}  // namespace varkello
