// What every control has beyond its kind.
#include "ui/components/control.h"

namespace varkello::ui {

namespace {
std::vector<TControl*> controls;  // every control alive, for hiding their tooltips
int hidingHints = 0;              // HintsHidden alive
}  // namespace

TControl::TControl(std::string_view name) : name_(name) { controls.push_back(this); }

TControl::~TControl() { std::erase(controls, this); }

void TControl::SetHint(std::string_view hint) {
  hint_ = hint;
  ShowHint();
}

std::string TControl::FullHint() const {
  if (hint_.empty() || menuHint_.empty()) return hint_ + menuHint_;
  return hint_ + "\n" + menuHint_;
}

void TControl::ShowHint() {
  ShowTooltip(hidingHints == 0);
  atk_object_set_description(gtk_widget_get_accessible(ContentWidget()), FullHint().c_str());
}

void TControl::ShowTooltip(bool shown) {
  if (ContentWidget() == nullptr) return;
  // Plain text, never mark-up: a path may hold '<' or '&'. Taking the text away also hides a
  // tooltip that shows now.
  const std::string hint = FullHint();
  gtk_widget_set_tooltip_text(ContentWidget(), shown && !hint.empty() ? hint.c_str() : nullptr);
}

HintsHidden::HintsHidden() {
  if (hidingHints++ > 0) return;
  for (TControl* control : controls) control->ShowTooltip(false);
}

HintsHidden::~HintsHidden() {
  if (--hidingHints > 0) return;
  for (TControl* control : controls) control->ShowTooltip(true);
}

}  // namespace varkello::ui
