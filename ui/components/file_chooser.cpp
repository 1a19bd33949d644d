// GtkFileChooserDialog, run in its own loop and destroyed when answered.
#include "ui/components/file_chooser.h"

#include <optional>
#include <string>

#include "ui/components/form.h"

namespace varkello::ui {
namespace {

GtkWidget* NewChooser(GtkWindow* parent, GtkFileChooserAction action, ChooserTexts texts) {
  // GTK wants zero-terminated strings, which the views need not be; these copies only have to
  // outlive the call that builds the dialog.
  const std::string title(texts.title);
  const std::string cancel(texts.cancel);
  const std::string accept(texts.accept);
  GtkWidget* chooser = gtk_file_chooser_dialog_new(title.c_str(), parent, action, cancel.c_str(),
                                                   GTK_RESPONSE_CANCEL, accept.c_str(),
                                                   GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  return chooser;
}

// Runs the chooser's own loop until it is answered or closed; the form it belongs to stays open
// meanwhile.
bool Accepted(GtkWidget* chooser) {
  // Stays empty when the chooser has no parent or the parent is no TForm. Otherwise a close asked
  // during the loop waits until this function returns.
  std::optional<TForm::Busy> holdsFormOpen;
  if (TForm* form = TForm::Of(gtk_window_get_transient_for(GTK_WINDOW(chooser)))) {
    holdsFormOpen.emplace(*form);
  }
  // Only the accept button's response counts: closing the window gives GTK_RESPONSE_DELETE_EVENT,
  // which ends as false just like Cancel. The dialog still exists afterwards, so callers can read
  // the choice from it.
  return gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT;
}

// GTK itself holds a reference to a toplevel window, so it goes only when destroyed explicitly;
// the destructor does that on every way out.
class DestroyOnExit {
 public:
  explicit DestroyOnExit(GtkWidget* widget) : widget_(widget) {}
  ~DestroyOnExit() { gtk_widget_destroy(widget_); }
  DestroyOnExit(const DestroyOnExit&) = delete;
  DestroyOnExit& operator=(const DestroyOnExit&) = delete;

 private:
  GtkWidget* widget_;
};

}  // namespace

FileList ChooseFilesToOpen(GtkWindow* parent, ChooserTexts texts) {
  GtkWidget* chooser = NewChooser(parent, GTK_FILE_CHOOSER_ACTION_OPEN, texts);
  const DestroyOnExit destroy(chooser);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), TRUE);
  // Otherwise it opens on the recently used files, where a typed path is not taken.
  const GText workingDirectory(g_get_current_dir());
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), workingDirectory.View().data());
  FileList files;
  if (!Accepted(chooser)) return files;
  // The list and the references in it belong to the caller: Adopt takes over each file's
  // reference, which leaves only the list's nodes to free.
  GSList* chosen = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
  for (GSList* item = chosen; item != nullptr; item = item->next) {
    files.push_back(GObjectPtr<GFile>::Adopt(G_FILE(item->data)));
  }
  g_slist_free(chosen);
  return files;
}

GObjectPtr<GFile> ChooseFolder(GtkWindow* parent, ChooserTexts texts, GFile* startFolder) {
  GtkWidget* chooser = NewChooser(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, texts);
  const DestroyOnExit destroy(chooser);
  // A null, missing or non-folder start leaves the chooser at its own default; a symbolic link to
  // a folder counts as a folder, since the query follows links.
  if (startFolder != nullptr && g_file_query_file_type(startFolder, G_FILE_QUERY_INFO_NONE,
                                                       nullptr) == G_FILE_TYPE_DIRECTORY) {
    gtk_file_chooser_set_current_folder_file(GTK_FILE_CHOOSER(chooser), startFolder, nullptr);
  }
  if (!Accepted(chooser)) return {};
  // The result is built before destroy's destructor runs, and holds its own reference to the file.
  return GObjectPtr<GFile>::Adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser)));
}

}  // namespace varkello::ui
