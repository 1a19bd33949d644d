// Work that follows the user's changes without holding up typing: it starts once the changes have
// paused, runs off the interface thread, and its outcome is shown only when nothing newer came.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace varkello::ui {

class TQuietWork {
 public:
  using Outcome = std::function<void()>;  // runs on the interface thread
  // Runs on a worker thread and touches no widget; stop is set once its outcome is no longer
  // wanted, and long work looks at it to end early (an exception ends it as well).
  using Work = std::function<Outcome(const std::atomic<bool>& stop)>;

  explicit TQuietWork(std::chrono::milliseconds pause);
  // Stops the work under way and waits for it to end.
  ~TQuietWork();
  TQuietWork(const TQuietWork&) = delete;
  TQuietWork& operator=(const TQuietWork&) = delete;

  // (Re)starts the pause and asks the work under way, if any, to stop. When the pause has
  // passed, prepare runs on the interface thread and gives the work, holding copies of what it
  // needs; the earlier work has ended by then (one worker at a time), and the new one runs on a
  // worker thread, its outcome on the interface thread unless Schedule was called again
  // meanwhile or this object is gone. A failure of the work is dropped: the next change tries
  // again.
  void Schedule(std::function<Work()> prepare);

 private:
  struct Shared {
    std::atomic<bool> alive{true};
    std::atomic<unsigned> generation{0};
  };
  void Start();
  void StopWorker();

  std::chrono::milliseconds pause_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::function<Work()> prepare_;
  guint timer_ = 0;
  std::shared_ptr<std::atomic<bool>> stop_;  // the worker's
  std::thread worker_;
};

}  // namespace varkello::ui
