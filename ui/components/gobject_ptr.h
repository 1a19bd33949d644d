// Owning pointer for GObject references, with the kind of ownership named at each call site.
#pragma once

#include <glib-object.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace varkello::ui {

// Holds one reference to a GObject. Adopt takes over a reference the caller already owns, Ref adds
// one, RefSink claims a freshly created floating object (as gtk_*_new returns for widgets).
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr Adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr Ref(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectPtr(object);
  }
  static GObjectPtr RefSink(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { Reset(); }

  T* Get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  void Reset() noexcept {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* memory) const noexcept { g_free(memory); }
};

// A text GLib allocated for us, freed with g_free.
class GText {
 public:
  GText() = default;
  // Takes over text (NUL-terminated, allocated by GLib).
  explicit GText(char* text)
      : text_(text), size_(text == nullptr ? 0 : std::char_traits<char>::length(text)) {}
  std::string_view View() const { return {text_ ? text_.get() : "", size_}; }

 private:
  std::unique_ptr<char, GFreeDeleter> text_;
  std::size_t size_ = 0;
};

}  // namespace varkello::ui
