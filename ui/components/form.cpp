// The one builder that turns a form design into GTK widgets. Controls sit in a GtkFixed at their
// design positions, so resizing the window moves or grows none of them.
#include "ui/components/form.h"

#include <vector>

#include "core/base/message_catalogue.h"
#include "ui/components/application.h"
#include "ui/components/button.h"
#include "ui/components/edit.h"
#include "ui/components/event_guard.h"
#include "ui/components/label.h"
#include "ui/components/memo.h"
#include "ui/components/work_area.h"

namespace varkello::ui {
namespace {

// A caption is text for people, in their language; an initial text is data and stays as designed.
std::string Caption(const ControlDesign& design) { return Tr(std::string(design.text).c_str()); }

std::unique_ptr<TControl> CreateControl(const ControlDesign& design) {
  switch (design.kind) {
    case ControlKind::Button:
      return std::make_unique<TButton>(design.name, Caption(design));
    case ControlKind::Label:
      return std::make_unique<TLabel>(design.name, Caption(design), !design.onClick.empty());
    case ControlKind::Edit:
      return std::make_unique<TEdit>(design.name, design.text);
    case ControlKind::Memo:
      return std::make_unique<TMemo>(design.name, design.text);
  }
  throw std::logic_error("unknown control kind for " + std::string(design.name));
}


// Room a window manager's frame takes around the client area, which is not known before the
// window is shown: a title bar and thin borders, as usual frames have.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 40;
// Room for a scroll bar beside or below the controls.
constexpr int kScrollBarRoom = 20;


}  // namespace

TForm::TForm(const FormDesign& design, ScreenScale scale, std::span<const NamedHandler> handlers)
    : window_(GObjectPtr<GtkWidget>::Ref(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      fixed_(gtk_fixed_new()),
      inputSink_(gtk_event_box_new()) {
  GtkWindow* window = Window();
  g_object_set_data(G_OBJECT(window), "varkello-form", this);
  g_signal_connect_swapped(window, "destroy",
                           G_CALLBACK(+[](TForm* self, GtkWidget*) { self->destroyed_ = true; }),
                           this);
  g_signal_connect_swapped(window, "realize", G_CALLBACK(+[](TForm* self, GtkWidget* widget) {
                             gdk_window_add_filter(gtk_widget_get_window(widget), KeepCloseRequests,
                                                   self);
                           }),
                           this);
  g_signal_connect_swapped(window, "unrealize", G_CALLBACK(+[](TForm* self, GtkWidget* widget) {
                             gdk_window_remove_filter(gtk_widget_get_window(widget),
                                                      KeepCloseRequests, self);
                           }),
                           this);
  g_signal_connect_swapped(window, "delete-event",
                           G_CALLBACK(+[](TForm* self, GdkEvent*, GtkWidget*) -> gboolean {
                             self->AskToClose();
                             return TRUE;  // the form closes itself, once nothing holds it open
                           }),
                           this);
  gtk_window_set_title(window, std::string(design.caption).c_str());
  // The window keeps its place on the screen (positions on the desktop are not scaled) as long as
  // it fits there; on a smaller monitor it moves just enough to be seen whole. Where the scaled
  // design does not fit the work area at all, the client area scrolls instead: the controls keep
  // their places inside it, and the window fits and can be made smaller still.
  const GdkRectangle area = WorkAreaAt(design.left, design.top);
  int width = scale(design.clientWidth);
  int height = scale(design.clientHeight);
  const bool tooWide = width + kFrameWidth > area.width;
  const bool tooHigh = height + kFrameHeight > area.height;
  if (tooWide || tooHigh) {
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    // The whole client area of the design scrolls, the margin below the lowest control included.
    gtk_widget_set_size_request(fixed_, width, height);
    gtk_scrolled_window_add_with_viewport(GTK_SCROLLED_WINDOW(scroller), fixed_);
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(gtk_bin_get_child(GTK_BIN(scroller))),
                                 GTK_SHADOW_NONE);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    // Moving the focus to a control out of sight scrolls it into view.
    gtk_container_set_focus_vadjustment(
        GTK_CONTAINER(fixed_), gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller)));
    gtk_container_set_focus_hadjustment(
        GTK_CONTAINER(fixed_), gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(scroller)));
    width = std::min(width + (tooHigh ? kScrollBarRoom : 0), area.width - kFrameWidth);
    height = std::min(height + (tooWide ? kScrollBarRoom : 0), area.height - kFrameHeight);
  } else {
    gtk_container_add(GTK_CONTAINER(window), fixed_);
  }
  gtk_window_set_default_size(window, width, height);
  const GdkPoint place = PlaceWithin(area, design.left, design.top, width, height);
  gtk_window_move(window, place.x, place.y);

  g_signal_connect_swapped(window, "key-press-event",
                           G_CALLBACK(+[](TForm* self, GdkEventKey* event, GtkWidget*) -> gboolean {
                             bool handled = false;
                             RunEventHandler([self, event, &handled] {
                               if (self->OnKeyDown) {
                                 handled = self->OnKeyDown(
                                     event->keyval, static_cast<GdkModifierType>(event->state));
                               }
                             });
                             return handled ? TRUE : FALSE;
                           }),
                           this);
  // A grab on this invisible box sends every key and click of the window to it, where they end.
  // Unlike making the controls insensitive, it changes nothing on screen (a text area restyled
  // that way would lay out all its text again).
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(inputSink_), FALSE);
  gtk_widget_set_size_request(inputSink_, 1, 1);
  g_signal_connect_swapped(inputSink_, "event",
                           G_CALLBACK(+[](TForm* self, GdkEvent* event, GtkWidget*) {
                             switch (event->type) {
                               case GDK_KEY_PRESS:
                               case GDK_KEY_RELEASE:
                               case GDK_BUTTON_PRESS:
                               case GDK_2BUTTON_PRESS:
                               case GDK_3BUTTON_PRESS:
                               case GDK_BUTTON_RELEASE:
                               case GDK_SCROLL:
                                 if (self->keepingInput_) self->keptInput_.Add(event);
                                 return gboolean{TRUE};
                               default:
                                 return gboolean{FALSE};
                             }
                           }),
                           this);
  gtk_fixed_put(GTK_FIXED(fixed_), inputSink_, 0, 0);

  PlaceControls(design, scale);
  ConnectEvents(design, handlers);
  SetFocusOrder(design);
  RelateLabels(design);
}

TForm::~TForm() {
  if (closeCheck_ != 0) g_source_remove(closeCheck_);
  if (!destroyed_) gtk_widget_destroy(window_.Get());
}

void TForm::Show() { gtk_widget_show_all(window_.Get()); }

TForm* TForm::Of(GtkWindow* window) {
  return window == nullptr ? nullptr
                           : static_cast<TForm*>(g_object_get_data(G_OBJECT(window), "varkello-form"));
}




TControl* TForm::FindAnyControl(std::string_view name) const {
  const auto found = controls_.find(name);
  return found == controls_.end() ? nullptr : found->second.get();
}

void TForm::PlaceControls(const FormDesign& design, ScreenScale scale) {
  for (const ControlDesign& control : design.controls) {
    std::unique_ptr<TControl> created = CreateControl(control);
    if (!created->SizesItself()) {
      gtk_widget_set_size_request(created->Widget(), scale(control.width), scale(control.height));
    }
    gtk_fixed_put(GTK_FIXED(fixed_), created->Widget(), scale(control.left), scale(control.top));
    controls_.emplace(std::string(control.name), std::move(created));
  }
}

void TForm::ConnectEvents(const FormDesign& design, std::span<const NamedHandler> handlers) {
  for (const ControlDesign& control : design.controls) {
    if (control.onClick.empty()) continue;
    const auto handler = std::find_if(handlers.begin(), handlers.end(), [&](const NamedHandler& h) {
      return h.name == control.onClick;
    });
    if (handler == handlers.end()) {
      throw std::logic_error("form " + std::string(design.name) + " has no handler " +
                             std::string(control.onClick));
    }
    FindAnyControl(control.name)->OnClick = handler->handler;
  }
}

void TForm::SetFocusOrder(const FormDesign& design) {
  std::vector<const ControlDesign*> stops;
  for (const ControlDesign& control : design.controls) {
    if (control.tabOrder != kNoTabStop) stops.push_back(&control);
  }
  std::sort(stops.begin(), stops.end(), [](const ControlDesign* a, const ControlDesign* b) {
    return a->tabOrder < b->tabOrder;
  });
  GList* chain = nullptr;
  for (const ControlDesign* stop : stops) {
    chain = g_list_append(chain, FindAnyControl(stop->name)->Widget());
  }
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), chain);
  g_list_free(chain);
}

// Assistive tools announce a field by the label that names it.
void TForm::RelateLabels(const FormDesign& design) {
  for (const ControlDesign& control : design.controls) {
    if (control.focusControl.empty()) continue;
    TControl* target = FindAnyControl(control.focusControl);
    if (target == nullptr) {
      throw std::logic_error("label " + std::string(control.name) + " names no control " +
                             std::string(control.focusControl));
    }
    AtkObject* label = gtk_widget_get_accessible(FindAnyControl(control.name)->ContentWidget());
    AtkObject* field = gtk_widget_get_accessible(target->ContentWidget());
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, field);
    atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, label);
  }
}

}  // namespace varkello::ui
