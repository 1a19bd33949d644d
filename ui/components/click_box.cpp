// The click box and its accessible object, as GObject types of their own: GTK 2 gives a widget
// the accessible its class creates, and only a new accessible type can implement AtkAction.
//
// The accessible derives, at run time, from the type that the ATK registry's factory gives an
// event box: with GAIL loaded (as for every assistive tool) that is GAIL's own, which places the
// object in the window's tree and answers for its parent, states, extents and name; the action is
// all that is added. The label inside is the box's caption, not an object of its own, so the box
// shows no children and reads out the caption's text itself.
#include "ui/components/click_box.h"

#include <memory>

#include "ui/components/gobject_ptr.h"
#include "ui/components/interface_thread.h"

namespace varkello::ui {
namespace {

struct ClickBox {
  GtkEventBox parent;
};
struct ClickBoxClass {
  GtkEventBoxClass parentClass;
};

guint clickedSignal = 0;

// Assistive tools call actions from their own requests; the click runs from the event loop, as a
// mouse click would, not inside the request.
gboolean DoAction(AtkAction* action, gint index) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  if (index != 0 || widget == nullptr) return FALSE;
  auto box = std::make_shared<GObjectPtr<GtkWidget>>(GObjectPtr<GtkWidget>::Ref(widget));
  PostToInterfaceThread([box] { g_signal_emit(box->Get(), clickedSignal, 0); });
  return TRUE;
}

gint ActionCount(AtkAction*) { return 1; }
const gchar* ActionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

void InitAction(gpointer iface, gpointer) {
  auto* action = static_cast<AtkActionIface*>(iface);
  action->do_action = DoAction;
  action->get_n_actions = ActionCount;
  action->get_name = ActionName;
}

GtkWidget* CaptionOf(AtkText* text) {
  GtkWidget* box = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
  return box != nullptr ? gtk_bin_get_child(GTK_BIN(box)) : nullptr;
}

gchar* CaptionText(AtkText* text, gint start, gint end) {
  GtkWidget* caption = CaptionOf(text);
  if (caption == nullptr || !GTK_IS_LABEL(caption)) return nullptr;
  const gchar* whole = gtk_label_get_text(GTK_LABEL(caption));
  const glong length = g_utf8_strlen(whole, -1);
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0 || start > end) return g_strdup("");
  const gchar* from = g_utf8_offset_to_pointer(whole, start);
  const gchar* to = g_utf8_offset_to_pointer(whole, end);
  return g_strndup(from, static_cast<gsize>(to - from));
}

gint CaptionLength(AtkText* text) {
  GtkWidget* caption = CaptionOf(text);
  if (caption == nullptr || !GTK_IS_LABEL(caption)) return 0;
  return static_cast<gint>(g_utf8_strlen(gtk_label_get_text(GTK_LABEL(caption)), -1));
}

void InitText(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = CaptionText;
  text->get_character_count = CaptionLength;
}

gint NoChildren(AtkObject*) { return 0; }
AtkObject* NoChild(AtkObject*, gint) { return nullptr; }

void InitAccessibleClass(gpointer typeClass, gpointer) {
  auto* objectClass = ATK_OBJECT_CLASS(typeClass);
  objectClass->get_n_children = NoChildren;
  objectClass->ref_child = NoChild;
}

// What GTK would make for a plain event box: GAIL's type when it is loaded, else GTK's own.
GType EventBoxAccessibleType() {
  AtkObjectFactory* factory =
      atk_registry_get_factory(atk_get_default_registry(), GTK_TYPE_EVENT_BOX);
  const GType type = factory != nullptr ? atk_object_factory_get_accessible_type(factory) : 0;
  return g_type_is_a(type, GTK_TYPE_ACCESSIBLE) ? type : GTK_TYPE_ACCESSIBLE;
}

// Registered on first use, after the toolkit has loaded its accessibility modules.
GType ClickBoxAccessibleType() {
  static GType type = 0;
  if (type == 0) {
    const GType parent = EventBoxAccessibleType();
    GTypeQuery query;
    g_type_query(parent, &query);
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(query.class_size);
    info.class_init = InitAccessibleClass;
    info.instance_size = static_cast<guint16>(query.instance_size);
    type = g_type_register_static(parent, "VarkelloClickBoxAccessible", &info, GTypeFlags(0));
    const GInterfaceInfo action = {InitAction, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    const GInterfaceInfo text = {InitText, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
  }
  return type;
}

// One accessible per box, made on first request and kept with it, as GTK does for its own.
AtkObject* GetAccessible(GtkWidget* widget) {
  static const GQuark key = g_quark_from_static_string("varkello-click-box-accessible");
  auto* accessible = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), key));
  if (accessible == nullptr) {
    accessible = ATK_OBJECT(g_object_new(ClickBoxAccessibleType(), nullptr));
    atk_object_initialize(accessible, widget);
    if (gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)) == nullptr) {
      gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), widget);  // GTK's plain accessible
    }
    atk_object_set_role(accessible, ATK_ROLE_LABEL);
    g_object_set_qdata_full(G_OBJECT(widget), key, accessible, g_object_unref);
  }
  return accessible;
}

void InitBoxClass(gpointer typeClass, gpointer) {
  GTK_WIDGET_CLASS(typeClass)->get_accessible = GetAccessible;
  clickedSignal = g_signal_new("clicked", G_TYPE_FROM_CLASS(typeClass), G_SIGNAL_RUN_LAST, 0,
                               nullptr, nullptr, g_cclosure_marshal_VOID__VOID, G_TYPE_NONE, 0);
}
void InitBox(GTypeInstance*, gpointer) {}

GType ClickBoxType() {
  static GType type = 0;
  if (type == 0) {
    type =
        g_type_register_static_simple(GTK_TYPE_EVENT_BOX, "VarkelloClickBox", sizeof(ClickBoxClass),
                                      InitBoxClass, sizeof(ClickBox), InitBox, GTypeFlags(0));
  }
  return type;
}

}  // namespace

GtkWidget* NewClickBox() { return GTK_WIDGET(g_object_new(ClickBoxType(), nullptr)); }

}  // namespace varkello::ui
