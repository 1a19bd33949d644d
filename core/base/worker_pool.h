// A few threads for work that is pure computation (compressing a block, say), shared by the
// whole process and started on first use.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varkello {

class WorkerPool {
 public:
  // The pool of the process: as many threads as the process may use cores, at most eight.
  static WorkerPool& Shared();
  static std::size_t Workers();

  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs work on one of the threads, some time later; in a child forked from the process, which
  // has none of them, at once. work must not raise: what it finds wrong it hands back in what it
  // writes.
  void Run(std::function<void()> work);

 private:
  void Serve();

  pid_t owner_;  // the process whose threads these are
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace varkello
