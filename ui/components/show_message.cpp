// ShowMessage: an information box kept above the main form.
#include "ui/components/show_message.h"

#include "ui/components/application.h"
#include "ui/components/message_box.h"

namespace varkello::ui {

void ShowMessage(std::string_view text) { ShowInformationBox(Application().MainWindow(), text); }

}  // namespace varkello::ui
