// Feedback while a long job runs on the user-interface thread: the busy cursor at once, and after
// half a second a small modal window that shows how far the job is.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "ui/components/busy_cursor.h"
#include "ui/components/form.h"
#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

// Lives as long as the job. The form takes no input and cannot be closed meanwhile; the progress
// window is kept painted by handling pending events from Update.
class TJobProgress {
 public:
  explicit TJobProgress(TForm& form);
  ~TJobProgress();
  TJobProgress(const TJobProgress&) = delete;
  TJobProgress& operator=(const TJobProgress&) = delete;

  // Told after each file: written of total.
  void Update(std::int64_t written, std::int64_t total);

 private:
  void ShowWindow();

  TForm& form_;
  BusyCursor busy_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point nextRefresh_;
  GObjectPtr<GtkWidget> window_;
  GtkWidget* label_ = nullptr;  // owned by window_
  GtkWidget* bar_ = nullptr;    // owned by window_
};

}  // namespace varkello::ui
