// Scaling a design made at 96 dpi to the resolution of the screen.
#pragma once

namespace varkello::ui {

inline constexpr int kDesignDpi = 96;

// The resolution of the default X screen in dots per inch, from its size in pixels and mm.
int ScreenDpi();

// Multiplies a design length by dpi / 96, rounded to whole pixels.
class ScreenScale {
 public:
  explicit ScreenScale(int dpi = kDesignDpi) : dpi_(dpi) {}
  int Dpi() const { return dpi_; }
  int operator()(int designPixels) const;

 private:
  int dpi_;
};

}  // namespace varkello::ui
