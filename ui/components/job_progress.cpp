// Progress for long jobs. The job runs on a worker thread and the event loop goes on, which keeps
// both windows painted and the progress current; the job's end comes back as an idle call. Only
// the interface thread touches GTK: the worker reports through atomics.
#include "ui/components/job_progress.h"

#include <gdk/gdkkeysyms.h>
#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "ui/components/application.h"
#include "ui/components/busy_cursor.h"
#include "ui/components/event_guard.h"
#include "ui/components/gobject_ptr.h"
#include "ui/components/interface_thread.h"

namespace varkello::ui {
namespace {

constexpr guint kRefreshMilliseconds = 50;
// The time left is told once the job has run this long and done this share: before, the rate is
// a guess.
constexpr auto kEstimateAfter = std::chrono::seconds(1);
constexpr double kEstimateFrom = 0.01;

// Sent to the worker once a stop is asked for: its handler does nothing, and it is installed
// without SA_RESTART, so it breaks off a system call that waits (a write to a terminal nobody
// reads), and the work, finding the stop asked for, gives up there instead of waiting on. The
// worker blocks it from its start, and the work lets it through only around such waits.
int WakeSignal() {
  static const int wake = [] {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGRTMIN, &action, nullptr);
    return SIGRTMIN;
  }();
  return wake;
}

// One running job. It owns itself from its start until its end has been handled.
class Job {
 public:
  Job(TForm& form, JobView view, JobFinish finish)
      : form_(form),
        view_(std::move(view)),
        finish_(std::move(finish)),
        busyCursor_(form.Window()),
        holdsFormOpen_(form),
        started_(std::chrono::steady_clock::now()),
        showAt_(started_ + view_.quietStart) {
    form_.BlockInput();
    // A close asked now or while it runs stops it, by the stop rule; the form closes once its
    // end has been told and whatever that shows has been answered.
    form_.SetWorkStopper([this] { RequestStop(); });
    if (form_.CloseAsked()) RequestStop();
  }

  ~Job() {
    if (refresh_ != 0) g_source_remove(refresh_);
    form_.SetWorkStopper(nullptr);
    if (window_) gtk_widget_destroy(window_.Get());
    form_.UnblockInput();  // drops what it kept unless Ended took it first
  }

  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  void Start(JobWork work) {
    state_.wakeSignal = WakeSignal();  // installed before any worker could be sent it
    refresh_ = g_timeout_add(
        kRefreshMilliseconds,
        [](gpointer self) -> gboolean {
          static_cast<Job*>(self)->Refresh();
          return TRUE;
        },
        this);
    worker_ = std::thread([this, work = std::move(work)] {
      sigset_t wake;
      sigemptyset(&wake);
      sigaddset(&wake, state_.wakeSignal);
      pthread_sigmask(SIG_BLOCK, &wake, nullptr);  // one sent before this is resent while it runs
      try {
        work(state_);
      } catch (...) {
        failure_ = std::current_exception();
      }
      // Nothing of this object is touched here after it is posted.
      PostToInterfaceThread([this] { Ended(this); });
    });
  }

 private:
  // Back on the interface thread: the job's window goes, the form takes input again, and only
  // then is the end told, so that whatever finish shows is over a window that answers.
  static void Ended(Job* job) {
    job->worker_.join();
    TForm& form = job->form_;
    const std::exception_ptr failure = job->failure_;
    const JobEnd end{failure != nullptr};
    const JobFinish finish = std::move(job->finish_);
    // This block's input, apart from that of a job finish may start. The form stays open until
    // the end has been told: finish holds it.
    KeptInput typedAhead = form.UnblockInput();
    const TForm::Busy telling(form);
    delete job;
    RunEventHandler([&] { finish(end); });
    if (failure) RunEventHandler([&] { std::rethrow_exception(failure); });
    if (!form.CloseAsked()) typedAhead.HandBack();  // typed ahead of a job that ended unseen
  }

  void RequestStop() {
    state_.stopRequested = true;
    if (cancel_ != nullptr) gtk_widget_set_sensitive(cancel_, FALSE);
    WakeWorker();
  }

  // Until the worker has ended; again at every refresh, since a signal that came just before the
  // worker began to wait would be lost.
  void WakeWorker() {
    if (worker_.joinable()) pthread_kill(worker_.native_handle(), WakeSignal());
  }

  void ShowWindow();
  void Refresh();

  TForm& form_;
  JobView view_;
  JobFinish finish_;
  JobState state_;
  BusyCursor busyCursor_;
  TForm::Busy holdsFormOpen_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point showAt_;
  std::exception_ptr failure_;  // written by the worker before its end is posted
  std::thread worker_;
  guint refresh_ = 0;
  GObjectPtr<GtkWidget> window_;
  GtkWidget* label_ = nullptr;   // owned by window_
  GtkWidget* bar_ = nullptr;     // owned by window_
  GtkWidget* cancel_ = nullptr;  // owned by window_
};

void Job::ShowWindow() {
  form_.DropKeptInput();  // what comes while the job shows itself was not meant for after it
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GObjectPtr<GtkWidget>::Ref(window);
  // A group of its own: the form's input block does not reach this window, and this window's
  // modality does not keep the form's close request from arriving.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(window));
  g_object_unref(group);
  gtk_window_set_title(GTK_WINDOW(window), Application().Title().c_str());
  gtk_window_set_transient_for(GTK_WINDOW(window), form_.Window());
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  // The frame and Escape stop the job, as "Abbrechen" does; the job decides when the window goes.
  g_signal_connect_swapped(window, "delete-event",
                           G_CALLBACK(+[](Job* self, GdkEvent*, GtkWidget*) {
                             self->RequestStop();
                             return gboolean{TRUE};
                           }),
                           this);
  g_signal_connect_swapped(window, "key-press-event",
                           G_CALLBACK(+[](Job* self, GdkEventKey* event, GtkWidget*) {
                             if (event->keyval != GDK_Escape) return gboolean{FALSE};
                             self->RequestStop();
                             return gboolean{TRUE};
                           }),
                           this);

  GtkWidget* box = gtk_vbox_new(FALSE, 8);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  label_ = gtk_label_new(nullptr);
  gtk_misc_set_alignment(GTK_MISC(label_), 0.0F, 0.5F);
  bar_ = gtk_progress_bar_new();
  gtk_widget_set_size_request(bar_, 320, -1);
  cancel_ = gtk_button_new_with_label(view_.cancel.c_str());
  g_signal_connect_swapped(cancel_, "clicked",
                           G_CALLBACK(+[](Job* self, GtkButton*) { self->RequestStop(); }), this);
  GtkWidget* buttons = gtk_hbutton_box_new();
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_pack_start(GTK_BOX(buttons), cancel_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), label_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), bar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  if (state_.stopRequested) gtk_widget_set_sensitive(cancel_, FALSE);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(cancel_);
}

void Job::Refresh() {
  if (state_.stopRequested) WakeWorker();
  if (!window_) {
    if (std::chrono::steady_clock::now() < showAt_) return;
    ShowWindow();
  }
  const auto done = static_cast<double>(state_.done.load());
  const auto total = static_cast<double>(state_.total.load());
  const double fraction = total > 0 ? std::min(1.0, done / total) : 0.0;
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  std::optional<std::chrono::seconds> left;
  if (elapsed >= kEstimateAfter && fraction >= kEstimateFrom && fraction < 1.0) {
    left =
        std::chrono::duration_cast<std::chrono::seconds>(elapsed * ((1.0 - fraction) / fraction));
  }
  gtk_label_set_text(GTK_LABEL(label_), view_.caption(state_, left).c_str());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), total > 0 ? fraction : 1.0);
}

}  // namespace

bool StartJob(TForm& form, JobView view, JobWork work, JobFinish finish) {
  if (form.RunsAJob()) return false;
  auto job = std::make_unique<Job>(form, std::move(view), std::move(finish));
  job->Start(std::move(work));
  job.release();  // it deletes itself once its end has been handled
  return true;
}

}  // namespace varkello::ui
