// Progress for long jobs. The job runs inside a click handler, so the event loop is idle: the
// window is painted by handling the pending events a few times a second. Its modality keeps the
// form from taking input meanwhile, and the form refuses to close while it is blocked.
#include "ui/components/job_progress.h"

#include <cstdio>

namespace varkello::ui {
namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRefreshInterval = std::chrono::milliseconds(50);

void HandlePendingEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

TJobProgress::TJobProgress(TForm& form)
    : form_(form),
      busy_(form.Window()),
      start_(std::chrono::steady_clock::now()),
      nextRefresh_(start_ + kQuietStart) {
  form_.SetCloseBlocked(true);
}

TJobProgress::~TJobProgress() {
  if (window_) gtk_widget_destroy(window_.Get());
  form_.SetCloseBlocked(false);
}

void TJobProgress::ShowWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GObjectPtr<GtkWidget>::Ref(window);
  gtk_window_set_title(GTK_WINDOW(window), "Varkello");
  gtk_window_set_transient_for(GTK_WINDOW(window), form_.Window());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  // The job decides when this window goes; closing it from the frame does nothing.
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);

  GtkWidget* box = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  label_ = gtk_label_new(nullptr);
  gtk_misc_set_alignment(GTK_MISC(label_), 0.0F, 0.5F);
  bar_ = gtk_progress_bar_new();
  gtk_widget_set_size_request(bar_, 320, -1);
  gtk_box_pack_start(GTK_BOX(box), label_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), bar_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
}

void TJobProgress::Update(std::int64_t written, std::int64_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshInterval;
  if (!window_) ShowWindow();
  char text[96];
  std::snprintf(text, sizeof text, "Speichere Datei %lld von %lld \xe2\x80\xa6",
                static_cast<long long>(written), static_cast<long long>(total));
  gtk_label_set_text(GTK_LABEL(label_), text);
  gtk_progress_bar_set_fraction(
      GTK_PROGRESS_BAR(bar_),
      total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 1.0);
  HandlePendingEvents();
}

}  // namespace varkello::ui
