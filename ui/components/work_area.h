// Where a window may lie on the screen: the part of a monitor that panels and docks leave free.
#pragma once

#include <gdk/gdk.h>

namespace varkello::ui {

// The work area of the monitor that holds (left, top): the part that panels and docks leave free,
// as the window manager announces it for the desktop; the whole monitor where nothing is
// announced.
GdkRectangle WorkAreaAt(int left, int top);

// The top-left corner nearest to (left, top) at which a window of that size lies within area.
GdkPoint PlaceWithin(const GdkRectangle& area, int left, int top, int width, int height);

}  // namespace varkello::ui
