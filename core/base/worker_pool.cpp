// The shared pool of worker threads.
#include "core/base/worker_pool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

#include "core/base/signals_blocked.h"

namespace varkello {

std::size_t WorkerPool::Workers() {
  // The cores this process may run on (taskset, a container's share), not all the machine has.
  static const std::size_t workers = [] {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0
                           ? CPU_COUNT(&cores)
                           : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(usable, 1)), 1, 8);
  }();
  return workers;
}

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(Workers());
  return pool;
}

WorkerPool::WorkerPool(std::size_t threads) : owner_(::getpid()) {
  const SignalsBlocked forTheWorkers;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Run(std::function<void()> work) {
  // A child forked from this process has none of the threads: it does the work itself.
  if (::getpid() != owner_) {
    work();
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void WorkerPool::Serve() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (queue_.empty()) return;  // ending, and nothing left to do
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

}  // namespace varkello
