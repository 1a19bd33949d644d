// The file system has one directory, the mount point, and one read-only regular file in it. The
// kernel's page cache is bypassed (direct I/O), so every read of the program becomes a request
// that reaches the gate.
#define FUSE_USE_VERSION 31
#include "tests/ui/support/held_file.h"

#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace varkello::testing {
namespace {

// Serves one file through libfuse and stops each read at a gate. The constructor mounts the file
// system and starts a thread that runs the FUSE loop; the kernel's requests arrive there as plain
// callbacks, which get back to the object through the context's private data. Reads then block in
// Serve until the test's thread changes the gate's state, which both threads share under one mutex
// and one condition variable.
HeldFile& Served() { return *static_cast<HeldFile*>(fuse_get_context()->private_data); }

}  // namespace

HeldFile::HeldFile(const std::filesystem::path& mountPoint, std::string name, std::string contents)
    : mountPoint_(mountPoint), name_(std::move(name)), contents_(std::move(contents)) {
  static fuse_operations operations = [] {
    fuse_operations o{};
    o.getattr = [](const char* path, struct stat* info, fuse_file_info*) -> int {
      std::memset(info, 0, sizeof *info);
      if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
      }
      HeldFile& file = Served();
      if (path != "/" + file.name_) return -ENOENT;
      info->st_mode = S_IFREG | 0444;
      info->st_nlink = 1;
      info->st_size = static_cast<off_t>(file.contents_.size());
      return 0;
    };
    o.open = [](const char* path, fuse_file_info* info) -> int {
      if (path != "/" + Served().name_) return -ENOENT;
      if ((info->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
      info->direct_io = 1;
      return 0;
    };
    o.read = [](const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info*) -> int {
      return Served().Serve(buffer, size, offset);
    };
    return o;
  }();
  const char* argv[] = {"held_file", nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, const_cast<char**>(argv));
  // The last argument comes back as private_data in the callbacks, which is how Served finds this
  // object.
  fuse_ = fuse_new(&args, &operations, sizeof operations, this);
  if (fuse_ == nullptr) throw std::runtime_error("cannot set up a FUSE file system");
  if (fuse_mount(fuse_, mountPoint_.c_str()) != 0) {
    // A constructor that throws runs no destructor, so the handle is released by hand.
    fuse_destroy(fuse_);
    throw std::runtime_error("cannot mount a FUSE file system on " + mountPoint_.string());
  }
  loop_ = std::thread([this] { fuse_loop(fuse_); });
}

HeldFile::~HeldFile() {
  // The gate opens first: a read still waiting in Serve would keep the loop's thread from
  // returning, and the join below would never end.
  LetAllThrough();
  // Unmounting ends the connection once the file is no longer open, and with it the loop.
  fuse_exit(fuse_);
  fuse_unmount(fuse_);
  loop_.join();
  fuse_destroy(fuse_);
}

int HeldFile::Serve(char* buffer, std::size_t size, long offset) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || passes_ > 0; });
    --held_;
    // A pass is used up only while the gate is shut. Passes given before a read arrives stay
    // counted, so that read does not stop.
    if (!open_) --passes_;
  }
  const auto from = std::min(static_cast<std::size_t>(offset), contents_.size());
  // Near the end the count is short, and at the end it is 0: with 10 bytes of contents, offset 8
  // and size 4096 give 2, offset 10 gives 0.
  const std::size_t count = std::min(size, contents_.size() - from);
  std::memcpy(buffer, contents_.data() + from, count);
  return static_cast<int>(count);
}

bool HeldFile::WaitForHeldRead(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return held_ > 0; });
}

void HeldFile::LetOneThrough() {
  const std::lock_guard<std::mutex> lock(mutex_);
  ++passes_;
  changed_.notify_all();
}

void HeldFile::LetAllThrough() {
  const std::lock_guard<std::mutex> lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

}  // namespace varkello::testing
