// Launching through GIO, which asks the desktop's MIME associations for the default handler.
#include "ui/components/open_location.h"

#include "ui/components/gobject_ptr.h"

namespace varkello::ui {

std::string OpenWithDefaultApplication(GtkWindow* parent, const std::string& path) {
  const GObjectPtr<GFile> file = GObjectPtr<GFile>::Adopt(g_file_new_for_path(path.c_str()));
  gchar* uri = g_file_get_uri(file.Get());
  // A launch context of the window's screen: the application starts there, with startup
  // notification, as from a file manager.
  const GObjectPtr<GdkAppLaunchContext> context =
      GObjectPtr<GdkAppLaunchContext>::Adopt(gdk_app_launch_context_new());
  gdk_app_launch_context_set_screen(context.Get(), gtk_window_get_screen(parent));
  GError* error = nullptr;
  const gboolean launched =
      g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context.Get()), &error);
  g_free(uri);
  if (launched) return "";
  std::string reason = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return reason;
}

}  // namespace varkello::ui
