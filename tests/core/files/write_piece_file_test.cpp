// Writing piece files on a real file system, with its failures reached through real fixtures.
#include "core/files/write_piece_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/failure_message.h"
#include "tests/support/temp_directory.h"

namespace varkello {
namespace {

namespace fs = std::filesystem;
using testing::FailureMessageOf;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

class WritePieceFileTest : public ::testing::Test {
 protected:
  testing::TempDirectory root;
};

TEST_F(WritePieceFileTest, WritesEachLineWithOneLineFeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"abc", "abc\n"}, {"a\r\nb", "a\nb\n"}, {"a\n\rb", "a\n\nb\n"}, {"\r\n", "\n"}};
  for (const auto& [piece, bytes] : cases) {
    WritePieceFile(root / "piece", piece);
    EXPECT_EQ(ReadFileBytes(root / "piece"), bytes) << piece;
  }
}

// Parts that lie at any offset from their place in the file, small and past the gather size, in
// any order of sizes: the file holds them in order, whether they went out from where they lay or
// through the gather buffer.
TEST_F(WritePieceFileTest, PartsOfEveryOffsetAndSizeComeOutInOrder) {
  std::string text;
  for (int k = 0; text.size() < (std::size_t{3} << 20); ++k) text += std::to_string(k) + ",";
  const std::size_t sizes[] = {1, 17, 4096, 262144, 262145, 700001, 5, 262100, 1000000};
  for (const std::size_t offset : {0, 1, 16, 64, 100}) {
    SCOPED_TRACE(offset);
    const std::string path = root / ("piece" + std::to_string(offset));
    PageAlignedBytes gather;
    OpenPieceFile file(AT_FDCWD, path.c_str(), path, gather);
    std::size_t at = offset;
    for (const std::size_t size : sizes) {
      file.Append(std::string_view(text).substr(at, size));
      at += size;
    }
    file.Finish();
    EXPECT_TRUE(ReadFileBytes(path) == text.substr(offset, at - offset) + "\n");
  }
}

TEST_F(WritePieceFileTest, ReplacingALongerFileLeavesOnlyTheNewBytes) {
  WriteFileBytes(root / "old", "a much longer earlier content\n");
  WritePieceFile(root / "old", "new");
  EXPECT_EQ(ReadFileBytes(root / "old"), "new\n");
  WritePieceFile(root / "old", "");
  EXPECT_EQ(ReadFileBytes(root / "old"), "");
}

TEST_F(WritePieceFileTest, NewFileGetsReadWriteForAllLessTheUmask) {
  const mode_t previous = ::umask(022);
  WritePieceFile(root / "f", "x");
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat((root / "f").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(WritePieceFileTest, SymbolicLinksAreFollowed) {
  fs::create_directory(root.Path() / "elsewhere");
  WriteFileBytes(root / "elsewhere/target", "old content\n");
  fs::create_symlink(root.Path() / "elsewhere/target", root.Path() / "link");
  fs::create_symlink(root.Path() / "elsewhere/fresh", root.Path() / "dangling");
  WritePieceFile(root / "link", "via link");
  WritePieceFile(root / "dangling", "made");
  EXPECT_EQ(ReadFileBytes(root / "elsewhere/target"), "via link\n");
  EXPECT_EQ(ReadFileBytes(root / "elsewhere/fresh"), "made\n");
}

TEST_F(WritePieceFileTest, CreationFailuresNameThePathAndTheSystemReason) {
  fs::create_directory(root.Path() / "dir");
  WriteFileBytes(root / "plain", "x");
  const std::pair<std::string, std::string> cases[] = {
      {root / "dir", "Is a directory"},
      {root / "missing/f", "No such file or directory"},
      {root / "plain/f", "Not a directory"},
      {root / std::string(300, 'n'), "File name too long"},
  };
  for (const auto& [path, reason] : cases) {
    const std::string& file = path;  // clang 15 cannot capture a structured binding
    EXPECT_EQ(FailureMessageOf([&] { WritePieceFile(file, "x"); }),
              "Unable to create file \"" + path + "\": " + reason);
  }
}

TEST_F(WritePieceFileTest, DiskFullIsAStreamWriteError) {
  fs::create_symlink("/dev/full", root.Path() / "full");
  EXPECT_EQ(FailureMessageOf([&] { WritePieceFile(root / "full", "x"); }), "Stream write error");
}

// The kernel cuts a write at the file size limit short and fails the next one; the bytes
// stored before stay in the file.
TEST_F(WritePieceFileTest, WriteCutShortAtTheSizeLimitKeepsWhatWasStored) {
  const std::string path = root / "limited";
  const std::string message = testing::RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {3, 3};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return FailureMessageOf([&] { WritePieceFile(path, "abcdef"); });
  });
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(ReadFileBytes(path), "abc");
}

// Both kinds of advisory lock programs use are respected: flock and POSIX record locks.
TEST_F(WritePieceFileTest, FileLockedByAnotherProcessIsLeftUntouched) {
  for (const testing::LockKind kind : {testing::LockKind::Flock, testing::LockKind::RecordLock}) {
    const std::string path = root / "locked";
    WriteFileBytes(path, "precious bytes\n");
    {
      testing::LockHolder holder(path, kind);
      EXPECT_EQ(FailureMessageOf([&] { WritePieceFile(path, "x"); }),
                "Unable to create file \"" + path + "\": locked by another process");
      EXPECT_EQ(ReadFileBytes(path), "precious bytes\n");
    }
    WritePieceFile(path, "after release");
    EXPECT_EQ(ReadFileBytes(path), "after release\n");
  }
}

TEST_F(WritePieceFileTest, PermissionDeniedForAnUnprivilegedUser) {
  const std::string path = root / "readonly/f";
  fs::create_directory(root.Path() / "readonly");
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  fs::permissions(root.Path() / "readonly", fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
  const std::string message = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    return FailureMessageOf([&] { WritePieceFile(path, "x"); });
  });
  EXPECT_EQ(message, "Unable to create file \"" + path + "\": Permission denied");
  EXPECT_FALSE(fs::exists(path));
}

// A file the user owns and may write but not read is the user's to replace, as a shell's ">" does.
TEST_F(WritePieceFileTest, ReplacesAWriteOnlyFileOfTheUser) {
  fs::permissions(root.Path(), fs::perms::all, fs::perm_options::add);
  const std::string path = root / "mine/f1";
  const std::string message = testing::RunInChild([&] {
    if (!testing::DropRootPrivileges()) return std::string("cannot drop root");
    fs::create_directory(root.Path() / "mine");
    WriteFileBytes(path, "alt und lang\n");
    fs::permissions(path, fs::perms::owner_write);
    return FailureMessageOf([&] { WritePieceFile(path, "neu"); });
  });
  EXPECT_EQ(message, "(no failure)");
  EXPECT_EQ(ReadFileBytes(path), "neu\n");
}

}  // namespace
}  // namespace varkello
