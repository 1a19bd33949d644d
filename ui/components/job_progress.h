// A long job on a worker thread while the event loop keeps the windows painted: the busy cursor
// at once, and after half a second a small window that shows how far the job is and can stop it.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "ui/components/busy_cursor.h"
#include "ui/components/form.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

// What the worker and the user-interface thread share: nothing else crosses between them.
struct JobState {
  std::atomic<std::int64_t> done{0};   // how far the job is, of total
  std::atomic<std::int64_t> total{0};  // 0 while unknown
  std::atomic<std::int64_t> count{0};  // a second figure for the caption, such as files written
  std::atomic<bool> stopRequested{false};
};

// How a job shows itself: the caption above the bar and the cancel button's, which belong to the
// application, not to this component. The bar shows done of total.
struct JobView {
  // Called on the interface thread with the state and, once it can be told, the time left.
  std::function<std::string(const JobState&, std::optional<std::chrono::seconds> left)> caption;
  std::string cancel;
};

class TJobProgress {
 public:
  TJobProgress(TForm& form, JobView view);
  ~TJobProgress();
  TJobProgress(const TJobProgress&) = delete;
  TJobProgress& operator=(const TJobProgress&) = delete;

  // Runs work on a worker thread and returns when it has ended, handling events meanwhile. The
  // form takes no input, and work must not touch GTK. A failure of work is raised here.
  void Run(const std::function<void(JobState&)>& work);

  // Whether the user closed the form during the job; the form is to close once it has ended.
  bool CloseRequested() const { return closeRequested_; }

 private:
  void RequestStop();
  void Refresh();
  void ShowWindow();

  TForm& form_;
  JobView view_;
  JobState state_;
  BusyCursor busy_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point showAt_;
  bool closeRequested_ = false;
  GObjectPtr<GtkWidget> window_;
  GtkWidget* label_ = nullptr;   // owned by window_
  GtkWidget* bar_ = nullptr;     // owned by window_
  GtkWidget* cancel_ = nullptr;  // owned by window_
};

}  // namespace varkello::ui
