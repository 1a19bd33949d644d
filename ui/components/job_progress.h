// A long job on a worker thread while the event loop goes on: the busy cursor at once, and after
// half a second a small window that shows how far the job is and can stop it.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/components/form.h"

namespace varkello::ui {

// What the worker and the user-interface thread share: nothing else crosses between them.
struct JobState {
  std::atomic<std::int64_t> done{0};   // how far the job is, of total
  std::atomic<std::int64_t> total{0};  // 0 while unknown
  std::atomic<std::int64_t> count{0};  // a second figure for the caption, such as files written
  std::atomic<bool> stopRequested{false};
  // Sent to the worker, once a stop is requested, to break off a wait. The worker keeps it
  // blocked: the work lets it through only where it may wait (see SaveControl::wakeSignal), so
  // that it interrupts no other system call.
  int wakeSignal = 0;
};

// How a job shows itself: the caption above the bar and the cancel button's, which belong to the
// application, not to this component. The bar shows done of total.
struct JobView {
  // Called on the interface thread with the state and, once it can be told, the time left.
  using Caption =
      std::function<std::string(const JobState&, std::optional<std::chrono::seconds> left)>;
  Caption caption;
  std::string cancel;
  // How long the job runs before its window shows: shorter jobs show only the busy cursor.
  std::chrono::milliseconds quietStart{500};
};

// How a job ended, told to the one who started it.
struct JobEnd {
  // The work let a failure out; it goes on to the error dialog once the job's finish has run.
  bool failed = false;
};

// Work runs on a worker thread and must not touch GTK; it reports through the state and ends early
// when a stop is requested.
using JobWork = std::function<void(JobState&)>;
// Runs on the interface thread as an event handler, after the job's window has gone and the form
// takes input again.
using JobFinish = std::function<void(const JobEnd&)>;

// Starts work and returns at once; the event loop goes on meanwhile, and finish is called when the
// work has ended, however it ended. Until then the form's controls take no input, and a close asked
// of the form stops the job; the form closes once finish (and what it shows) is done. Input that comes before the job's window shows is handed back after
// finish, as if typed then; once the window shows, input to the form goes nowhere. One job at a
// time per form: while one runs, another is refused (false), and neither its work nor its finish
// runs. Input is blocked meanwhile, but a drop posted before the job began may still arrive.
[[nodiscard]] bool StartJob(TForm& form, JobView view, JobWork work, JobFinish finish);

}  // namespace varkello::ui
