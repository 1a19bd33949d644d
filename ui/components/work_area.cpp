// The work area, read from the root window's _NET_WORKAREA property.
#include "ui/components/work_area.h"

#include <algorithm>

namespace varkello::ui {
namespace {

// The part of monitor that panels and docks leave free (GTK 2 has no call for it).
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

}  // namespace

GdkRectangle WorkAreaAt(int left, int top) {
  GdkScreen* screen = gdk_screen_get_default();
  GdkRectangle whole;
  gdk_screen_get_monitor_geometry(screen, gdk_screen_get_monitor_at_point(screen, left, top),
                                  &whole);
  return WorkArea(screen, whole);
}

GdkPoint PlaceWithin(const GdkRectangle& area, int left, int top, int width, int height) {
  const auto fit = [](int at, int size, int start, int extent) {
    return std::max(start, std::min(at, start + extent - size));
  };
  return {fit(left, width, area.x, area.width), fit(top, height, area.y, area.height)};
}

}  // namespace varkello::ui
