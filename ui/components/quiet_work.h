// Work that follows the user's changes without holding up typing: it starts once the changes have
// paused, runs off the interface thread, and its outcome is shown only when nothing newer came.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace varkello::ui {

class TQuietWork {
 public:
  using Outcome = std::function<void()>;  // runs on the interface thread
  using Work = std::function<Outcome()>;  // runs on a worker thread; touches no widget

  explicit TQuietWork(std::chrono::milliseconds pause);
  ~TQuietWork();
  TQuietWork(const TQuietWork&) = delete;
  TQuietWork& operator=(const TQuietWork&) = delete;

  // (Re)starts the pause. When it has passed, prepare runs on the interface thread and gives the
  // work, holding copies of what it needs; the work runs on a worker thread, and its outcome on
  // the interface thread unless Schedule was called again meanwhile or this object is gone. A
  // failure of the work is dropped: the next change tries again.
  void Schedule(std::function<Work()> prepare);

 private:
  struct Shared {
    std::atomic<bool> alive{true};
    std::atomic<unsigned> generation{0};
  };
  void Start();

  std::chrono::milliseconds pause_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::function<Work()> prepare_;
  guint timer_ = 0;
};

}  // namespace varkello::ui
