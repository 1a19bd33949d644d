// The click box and its accessible object, as GObject types of their own: GTK 2 gives a widget
// the accessible its class creates, and only a new accessible type can implement AtkAction.
#include "ui/components/click_box.h"

namespace varkello::ui {
namespace {

struct ClickBox {
  GtkEventBox parent;
};
struct ClickBoxClass {
  GtkEventBoxClass parentClass;
};
struct ClickBoxAccessible {
  GtkAccessible parent;
};
struct ClickBoxAccessibleClass {
  GtkAccessibleClass parentClass;
};

GType ClickBoxAccessibleType();
GType ClickBoxType();

guint clickedSignal = 0;

// Assistive tools call actions from their own requests; the click runs from the event loop, as a
// mouse click would, not inside the request.
gboolean DoAction(AtkAction* action, gint index) {
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
  if (index != 0 || widget == nullptr) return FALSE;
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer box) -> gboolean {
        g_signal_emit(box, clickedSignal, 0);
        return FALSE;
      },
      g_object_ref(widget), g_object_unref);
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

void InitAccessibleClass(gpointer, gpointer) {}
void InitAccessible(GTypeInstance*, gpointer) {}

GType ClickBoxAccessibleType() {
  static GType type = 0;
  if (type == 0) {
    type = g_type_register_static_simple(GTK_TYPE_ACCESSIBLE, "VarkelloClickBoxAccessible",
                                         sizeof(ClickBoxAccessibleClass), InitAccessibleClass,
                                         sizeof(ClickBoxAccessible), InitAccessible, GTypeFlags(0));
    const GInterfaceInfo action = {InitAction, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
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
    gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), widget);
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
