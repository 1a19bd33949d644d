// Making a keyed run's new files ahead of the pass that fills them.
#include "core/run/key_file_maker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/file_descriptor.h"
#include "core/base/signals_blocked.h"

namespace varkello {

KeyFileMaker::KeyFileMaker(int folder, int threads) : folder_(folder), threadCount_(threads) {}

KeyFileMaker::~KeyFileMaker() {
  RemoveUntaken();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    work_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void KeyFileMaker::Make(const std::string& name, std::int64_t order) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (threads_.empty()) {
    // A stop and the wake signal are for the thread that reads.
    const SignalsBlocked blocked;
    for (int t = 0; t < threadCount_; ++t) threads_.emplace_back([this] { Serve(); });
  }
  queue_.emplace_back(name, order);
  work_.notify_one();
}

void KeyFileMaker::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

bool KeyFileMaker::Take(std::int64_t order) {
  MadeShard& shard = ShardOf(order);
  const std::lock_guard<std::mutex> lock(shard.mutex);
  return shard.made.erase(order) > 0;
}

void KeyFileMaker::RemoveUntaken() {
  {
    // What is still to be made is made no more; what is being made is waited for.
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.clear();
    done_.wait(lock, [this] { return busy_ == 0; });
  }
  for (MadeShard& shard : shards_) {
    std::unordered_map<std::int64_t, Made> untaken;
    {
      const std::lock_guard<std::mutex> lock(shard.mutex);
      untaken.swap(shard.made);
    }
    for (const auto& [order, made] : untaken) {
      struct stat status {};
      if (::fstatat(folder_, made.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          FileIdentity{status.st_dev, status.st_ino} == made.identity && status.st_size == 0) {
        ::unlinkat(folder_, made.name.c_str(), 0);
      }
    }
  }
}

void KeyFileMaker::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return !queue_.empty() || ending_; });
    if (queue_.empty()) return;
    const auto [name, order] = std::move(queue_.back());
    queue_.pop_back();
    ++busy_;
    lock.unlock();
    constexpr unsigned kNewFileMode = 0666;
    const FileDescriptor file =
        OpenAt(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    struct stat status {};
    const bool made = file.IsOpen() && ::fstat(file.Get(), &status) == 0;
    if (file.IsOpen() && !made) ::unlinkat(folder_, name.c_str(), 0);
    if (made) {
      MadeShard& shard = ShardOf(order);
      const std::lock_guard<std::mutex> shardLock(shard.mutex);
      shard.made[order] = {name, {status.st_dev, status.st_ino}};
    }
    lock.lock();
    --busy_;
    if (busy_ == 0) done_.notify_all();
  }
}

}  // namespace varkello
