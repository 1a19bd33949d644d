// Screen resolution as the X server reports it (Xvfb -dpi, or the monitor's size).
#include "ui/components/screen_scale.h"

#include <gdk/gdk.h>

#include <cmath>

namespace varkello::ui {

int ScreenDpi() {
  GdkScreen* screen = gdk_screen_get_default();
  const int heightMm = screen == nullptr ? 0 : gdk_screen_get_height_mm(screen);
  if (heightMm <= 0) return kDesignDpi;
  return static_cast<int>(std::lround(gdk_screen_get_height(screen) * 25.4 / heightMm));
}

int ScreenScale::operator()(int designPixels) const {
  return static_cast<int>(std::lround(static_cast<double>(designPixels) * dpi_ / kDesignDpi));
}

}  // namespace varkello::ui
