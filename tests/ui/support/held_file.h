// A slow location whose slowness the test decides: one file on a FUSE file system of the test's
// own, served from a thread of the test, whose reads wait at a gate until the test lets them
// through.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

struct fuse;

namespace varkello::testing {

class HeldFile {
 public:
  // Mounts a file system on mountPoint (an empty directory) that holds the one file name with
  // contents. Throws std::runtime_error when no FUSE file system can be mounted here.
  HeldFile(const std::filesystem::path& mountPoint, std::string name, std::string contents);
  // Lets every read through and unmounts.
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  std::filesystem::path Path() const { return mountPoint_ / name_; }

  // Waits until a read of the file is held at the gate; false when none comes in time.
  bool WaitForHeldRead(std::chrono::milliseconds timeout);
  // Lets the held read (or the next one) through.
  void LetOneThrough();
  // Lets every read through from now on.
  void LetAllThrough();

 private:
  int Serve(char* buffer, std::size_t size, long offset);

  std::filesystem::path mountPoint_;
  std::string name_;
  std::string contents_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;       // reads waiting at the gate
  int passes_ = 0;     // reads allowed through before the gate shuts again
  bool open_ = false;  // every read goes through
  struct fuse* fuse_ = nullptr;
  std::thread loop_;
};

}  // namespace varkello::testing
