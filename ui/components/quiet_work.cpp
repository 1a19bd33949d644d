// The pause is a GLib timeout; the work a detached thread that holds only its own copies and a
// share of the state that says whether its outcome is still wanted. The outcome comes back
// through an idle call, which GLib allows from any thread.
#include "ui/components/quiet_work.h"

#include <thread>
#include <utility>

#include "ui/components/event_guard.h"

namespace varkello::ui {
namespace {

struct Delivery {
  std::function<bool()> stillWanted;
  TQuietWork::Outcome outcome;
};

}  // namespace

TQuietWork::TQuietWork(std::chrono::milliseconds pause) : pause_(pause) {}

TQuietWork::~TQuietWork() {
  shared_->alive = false;
  if (timer_ != 0) g_source_remove(timer_);
}

void TQuietWork::Schedule(std::function<Work()> prepare) {
  prepare_ = std::move(prepare);
  ++shared_->generation;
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
  std::thread([work = std::move(work), shared = shared_, generation = shared_->generation.load()] {
    Outcome outcome;
    try {
      outcome = work();
    } catch (...) {
      return;
    }
    if (!outcome) return;
    auto* delivery = new Delivery{
        [shared, generation] { return shared->alive && shared->generation == generation; },
        std::move(outcome)};
    g_idle_add(
        [](gpointer data) -> gboolean {
          const std::unique_ptr<Delivery> delivered(static_cast<Delivery*>(data));
          if (delivered->stillWanted()) RunEventHandler(delivered->outcome);
          return FALSE;
        },
        delivery);
  }).detach();
}

}  // namespace varkello::ui
