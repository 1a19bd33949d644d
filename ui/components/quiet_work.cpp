// The pause is a GLib timeout; the work a thread that holds only its own copies, its stop and a
// share of the state that says whether its outcome is still wanted. The outcome comes back
// through PostToInterfaceThread, which may be called from any thread, and never waits for the
// interface thread, so joining the worker there cannot wait for ever.
#include "ui/components/quiet_work.h"

#include <thread>
#include <utility>

#include "ui/components/event_guard.h"
#include "ui/components/interface_thread.h"

namespace varkello::ui {
TQuietWork::TQuietWork(std::chrono::milliseconds pause) : pause_(pause) {}

TQuietWork::~TQuietWork() {
  shared_->alive = false;
  if (timer_ != 0) g_source_remove(timer_);
  StopWorker();
}

void TQuietWork::StopWorker() {
  if (stop_) *stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void TQuietWork::Schedule(std::function<Work()> prepare) {
  prepare_ = std::move(prepare);
  ++shared_->generation;
  if (stop_) *stop_ = true;  // its outcome is no longer wanted: it may end during the pause
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add(
      static_cast<guint>(pause_.count()),
      [](gpointer self) -> gboolean {
        auto* work = static_cast<TQuietWork*>(self);
        work->timer_ = 0;
        work->Start();
        return FALSE;
      },
      this);
}

void TQuietWork::Start() {
  Work work;
  RunEventHandler([&] { work = prepare_(); });
  if (!work) return;
  StopWorker();
  stop_ = std::make_shared<std::atomic<bool>>(false);
  worker_ = std::thread([work = std::move(work), shared = shared_, stop = stop_,
                         generation = shared_->generation.load()] {
    Outcome outcome;
    try {
      outcome = work(*stop);
    } catch (...) {
      return;
    }
    if (!outcome || *stop) return;
    // Above idle: a text view lays out a large text in idle time for many seconds, and the
    // outcome, which tells about that text, must not wait behind it.
    PostToInterfaceThread(
        [shared, generation, outcome = std::move(outcome)] {
          if (shared->alive && shared->generation == generation) outcome();
        },
        G_PRIORITY_DEFAULT);
  });
}

}  // namespace varkello::ui
