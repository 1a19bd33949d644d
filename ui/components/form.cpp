// The one builder that turns a form design into GTK widgets. Controls sit in a GtkFixed at their
// design positions, so resizing the window moves or grows none of them.
#include "ui/components/form.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "ui/components/application.h"
#include "ui/components/button.h"
#include "core/message_catalogue.h"
#include "ui/components/edit.h"
#include "ui/components/event_guard.h"
#include "ui/components/interface_thread.h"
#include "ui/components/label.h"
#include "ui/components/memo.h"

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

// The part of monitor that panels and docks leave free, as the window manager announces it for
// the desktop (GTK 2 has no call for it); the whole monitor where nothing is announced.
GdkRectangle WorkArea(GdkScreen* screen, GdkRectangle monitor) {
  GdkAtom type;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  const bool found = gdk_property_get(
      gdk_screen_get_root_window(screen), gdk_atom_intern_static_string("_NET_WORKAREA"),
      gdk_atom_intern_static_string("CARDINAL"), 0, 16, FALSE, &type, &format, &length, &data);
  // Format-32 properties arrive as C longs.
  if (found && format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
    const auto* values = reinterpret_cast<const long*>(data);
    const GdkRectangle announced = {static_cast<gint>(values[0]), static_cast<gint>(values[1]),
                                    static_cast<gint>(values[2]), static_cast<gint>(values[3])};
    GdkRectangle free;
    if (gdk_rectangle_intersect(&monitor, &announced, &free)) monitor = free;
  }
  g_free(data);
  return monitor;
}

// The work area of the monitor that holds (left, top).
GdkRectangle WorkAreaAt(int left, int top) {
  GdkScreen* screen = gdk_screen_get_default();
  GdkRectangle whole;
  gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, left, top),
                                  &whole);
  return WorkArea(screen, whole);
}

// The top-left corner nearest to (left, top) at which a window of that size lies within area.
GdkPoint PlaceWithin(const GdkRectangle& area, int left, int top, int width, int height) {
  const auto fit = [](int at, int size, int start, int extent) {
    return std::max(start, std::min(at, start + extent - size));
  };
  return {fit(left, width, area.x, area.width), fit(top, height, area.y, area.height)};
}

// Room a window manager's frame takes around the client area, which is not known before the
// window is shown: a title bar and thin borders, as usual frames have.
constexpr int kFrameWidth = 10;
constexpr int kFrameHeight = 40;
// Room for a scroll bar beside or below the controls.
constexpr int kScrollBarRoom = 20;

// GTK drops a window manager's close request for a window while another window (a message box,
// the error dialog, a chooser, a menu) holds the grab, before any handler of ours could see it.
// Such a close is asked of the form instead, which closes once the box is answered.
GdkFilterReturn KeepCloseRequests(GdkXEvent* native, GdkEvent*, gpointer form) {
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type != ClientMessage) return GDK_FILTER_CONTINUE;
  GdkDisplay* display = gdk_x11_lookup_xdisplay(event->xclient.display);
  const bool closeRequest = event->xclient.message_type ==
                                gdk_x11_get_xatom_by_name_for_display(display, "WM_PROTOCOLS") &&
                            static_cast<Atom>(event->xclient.data.l[0]) ==
                                gdk_x11_get_xatom_by_name_for_display(display, "WM_DELETE_WINDOW");
  auto* self = static_cast<TForm*>(form);
  GtkWidget* grab = gtk_grab_get_current();
  if (!closeRequest || grab == nullptr ||
      gtk_widget_get_toplevel(grab) == GTK_WIDGET(self->Window())) {
    return GDK_FILTER_CONTINUE;
  }
  self->AskToClose();
  return GDK_FILTER_REMOVE;
}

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

TForm* TForm::Of(GtkWindow* window) {
  return window == nullptr ? nullptr
                           : static_cast<TForm*>(g_object_get_data(G_OBJECT(window), "varkello-form"));
}

TForm::Busy::Busy(TForm& form) : form_(form) { ++form_.busy_; }

TForm::Busy::~Busy() {
  if (--form_.busy_ == 0 && form_.closeAsked_) form_.CloseOnceIdle();
}

void TForm::AskToClose() {
  closeAsked_ = true;
  if (stopWork_) stopWork_();
  CloseOnceIdle();
}

// From the event loop, not from the handler that let go last: what called it may still go on
// (a box answered returns into the handler that showed it).
void TForm::CloseOnceIdle() {
  if (closeCheck_ != 0) return;
  closeCheck_ = PostToInterfaceThread([this] {
    closeCheck_ = 0;
    if (busy_ == 0) Close();
  });
}

void TForm::Show() { gtk_widget_show_all(window_.Get()); }

void TForm::Close() {
  if (!destroyed_) gtk_widget_destroy(window_.Get());
}

KeptInput& KeptInput::operator=(KeptInput&& other) noexcept {
  if (this != &other) {
    Drop();
    events_ = std::exchange(other.events_, {});
  }
  return *this;
}

void KeptInput::Add(const GdkEvent* event) { events_.push_back(gdk_event_copy(event)); }

void KeptInput::HandBack() {
  for (GdkEvent* event : std::exchange(events_, {})) {
    gdk_event_put(event);  // puts a copy
    gdk_event_free(event);
  }
}

void KeptInput::Drop() noexcept {
  for (GdkEvent* event : std::exchange(events_, {})) gdk_event_free(event);
}

void TForm::BlockInput() {
  if (inputBlocked_ || destroyed_) return;
  inputBlocked_ = true;
  keepingInput_ = true;
  gtk_grab_add(inputSink_);
}

void TForm::DropKeptInput() {
  keepingInput_ = false;
  keptInput_ = KeptInput();
}

KeptInput TForm::UnblockInput() {
  keepingInput_ = false;
  if (inputBlocked_ && !destroyed_) gtk_grab_remove(inputSink_);
  inputBlocked_ = false;
  return std::exchange(keptInput_, KeptInput());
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
