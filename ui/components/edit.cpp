// A GtkEntry without a length limit; Enter in it does not activate a default button.
#include "ui/components/edit.h"

#include <string>
#include <utility>

#include "ui/components/event_guard.h"

namespace varkello::ui {

TEdit::TEdit(std::string_view name, std::string_view text) : TControl(name) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(entry), 0);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), FALSE);
  SetWidget(entry);
  SetText(text);
  // Connected only after SetText has put in the initial text, so building the edit runs no
  // OnChange. The callback reads OnChange at each signal, so a handler assigned later still runs.
  g_signal_connect_swapped(
      entry, "changed",
      G_CALLBACK(+[](TEdit* self, GtkEditable*) { RunEventHandler(self->OnChange); }), this);
}

GText TEdit::Text() const { return GText(g_strdup(gtk_entry_get_text(GTK_ENTRY(Widget())))); }

// The copy supplies the terminating zero that a string_view need not have; text after an embedded
// zero is not shown.
void TEdit::SetText(std::string_view text) {
  gtk_entry_set_text(GTK_ENTRY(Widget()), std::string(text).c_str());
}

void TEdit::AcceptFiles(std::function<void(FileList, DropReply)> handler) {
  // The drop point is left out.
  AcceptFileDrops(Widget(),
                  [handler = std::move(handler)](FileList files, int, int, DropReply reply) {
                    handler(std::move(files), std::move(reply));
                  });
}

}  // namespace varkello::ui
