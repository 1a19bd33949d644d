// The text to split, read whole from a file or from standard input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varkello::cli {

// Holds every byte of the input unchanged. A regular file is mapped, not copied; anything else
// (a pipe, a terminal) is read into memory that grows without being copied.
class InputText {
 public:
  // Reads path, or standard input for "-". Fails with "cannot read "<name>": <reason>".
  explicit InputText(const std::string& path);
  ~InputText();
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  std::string_view View() const { return {data_, size_}; }

 private:
  void Map(int fd, std::size_t size, const std::string& name);
  void ReadAll(int fd, const std::string& name);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mappedSize_ = 0;
};

}  // namespace varkello::cli
