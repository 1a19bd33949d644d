// The temporary file: O_TMPFILE where the file system has it, else a named file unlinked at once.
#include "core/base/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/base/failure.h"
#include "core/base/quoted_name.h"
#include "core/base/retry_on_interrupt.h"
#include "core/base/system_error_text.h"

namespace varkello {
namespace {

std::string TemporaryDirectory() {
  const char* set = std::getenv("TMPDIR");
  return set != nullptr && *set != '\0' ? set : "/tmp";
}

[[noreturn]] void FailInTemporaryFile(int errorNumber) {
  throw Failure("cannot keep the text in a temporary file in " + QuotedName(TemporaryDirectory()) +
                ": " + SystemErrorText(errorNumber));
}

FileDescriptor OpenUnlinked() {
  const std::string directory = TemporaryDirectory();
  FileDescriptor file = OpenAt(AT_FDCWD, directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file.IsOpen()) return file;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) FailInTemporaryFile(errno);
  std::string name = directory + "/varkello-XXXXXX";
  FileDescriptor named(::mkostemp(name.data(), O_CLOEXEC));
  if (!named.IsOpen()) FailInTemporaryFile(errno);
  ::unlink(name.c_str());
  return named;
}

}  // namespace

TemporaryFile::TemporaryFile() : file_(OpenUnlinked()) {}

void TemporaryFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryOnInterrupt([&] {
      return ::pwrite(file_.Get(), bytes.data(), bytes.size(), static_cast<off_t>(size_));
    });
    if (written <= 0) FailInTemporaryFile(written < 0 ? errno : ENOSPC);
    size_ += static_cast<std::uint64_t>(written);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string_view TemporaryFile::ReadNext() {
  buffer_.resize(kBlockSize);
  const ssize_t got = RetryOnInterrupt([this] {
    return ::pread(file_.Get(), buffer_.data(), kBlockSize, static_cast<off_t>(readAt_));
  });
  if (got < 0) FailInTemporaryFile(errno);
  readAt_ += static_cast<std::uint64_t>(got);
  return {buffer_.data(), static_cast<std::size_t>(got)};
}

void TemporaryFile::Clear() {
  if (::ftruncate(file_.Get(), 0) != 0) FailInTemporaryFile(errno);
  size_ = 0;
  readAt_ = 0;
}

}  // namespace varkello
