// Directory creation on a real file system.
#include "core/files/force_directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

class ForceDirectoriesTest : public ::testing::Test {
 protected:
  TempDirectory root;
};

// What stands in the way and what is made: a dir starting with "/" is absolute, any other lies
// below the test's root.
TEST_F(ForceDirectoriesTest, MakesWhatIsMissingAndNothingElse) {
  const struct {
    const char* name;
    std::function<void(const fs::path& root)> before;
    std::string dir;
    bool made;
    std::string directoryAfter;  // below the root: a directory there afterwards, if any
    std::string absentAfter;     // below the root: nothing there afterwards, if any
  } cases[] = {
      {"every missing parent", [](const fs::path& r) { fs::create_directory(r / "a"); }, "a/b/c",
       true, "a/b/c", ""},
      {"an existing directory left alone",
       [](const fs::path& r) {
         fs::create_directory(r / "a");
         testing::WriteFileBytes((r / "a/keep").string(), "x");
       },
       "a", true, "a", ""},
      {"a trailing slash", [](const fs::path&) {}, "t/", true, "t", ""},
      {"repeated slashes", [](const fs::path&) {}, "x///y//", true, "x/y", ""},
      {"a backslash is a byte of a name", [](const fs::path&) {}, "a\\b", true, "a\\b", "a"},
      {"a file in the way",
       [](const fs::path& r) { testing::WriteFileBytes((r / "file").string(), "x"); },
       "file/b/c", false, "", "file/b"},
      {"a file at the name",
       [](const fs::path& r) { testing::WriteFileBytes((r / "file").string(), "x"); }, "file",
       false, "", ""},
      {"a link to a directory is one",
       [](const fs::path& r) {
         fs::create_directory(r / "real");
         fs::create_directory_symlink(r / "real", r / "link");
       },
       "link/new", true, "real/new", ""},
      {"the root", [](const fs::path&) {}, "/", true, "", ""},
      {"the root in two slashes", [](const fs::path&) {}, "//", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory here;
    c.before(here.Path());
    EXPECT_EQ(ForceDirectories(c.dir.starts_with('/') ? c.dir : here / c.dir), c.made);
    if (!c.directoryAfter.empty()) {
      EXPECT_TRUE(fs::is_directory(here.Path() / c.directoryAfter));
    }
    if (!c.absentAfter.empty()) {
      EXPECT_FALSE(fs::exists(here.Path() / c.absentAfter));
    }
    for (const char* kept : {"file", "a/keep"}) {  // what stood there before keeps its bytes
      if (fs::is_regular_file(here.Path() / kept)) {
        EXPECT_EQ(testing::ReadFileBytes(here / kept), "x");
      }
    }
  }
}

TEST_F(ForceDirectoriesTest, RelativePathsStartAtTheWorkingDirectory) {
  testing::WorkingDirectory inside(root.Path());
  EXPECT_TRUE(ForceDirectories("./ausgabe"));
  EXPECT_TRUE(ForceDirectories("eins/zwei"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "ausgabe"));
  EXPECT_TRUE(fs::is_directory(root.Path() / "eins/zwei"));
}

TEST_F(ForceDirectoriesTest, NewDirectoriesGetAllPermissionsLessTheUmask) {
  const mode_t previous = ::umask(027);
  const bool made = ForceDirectories(root / "m/n");
  ::umask(previous);
  ASSERT_TRUE(made);
  for (const char* dir : {"m", "m/n"}) {
    struct stat status {};
    ASSERT_EQ(::stat((root / dir).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u) << dir;
  }
}

TEST_F(ForceDirectoriesTest, EmptyDirectoryTextFails) {
  EXPECT_EQ(testing::FailureMessageOf([] { ForceDirectories(""); }),
            "Cannot create empty directory");
}

}  // namespace
}  // namespace varkello
