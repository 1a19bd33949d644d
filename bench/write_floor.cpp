// The least a tool that writes one file per piece can do here: cut at "." with memchr and give
// each piece one openat(O_CREAT | O_EXCL), one write and one close. No locks, no line breaks, no
// quotes: a floor to read the splitter's overhead against, not a tool.
//   write_floor INPUT DIR    (DIR must exist and be empty)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_floor INPUT DIR\n");
    return 2;
  }
  const int input = ::open(argv[1], O_RDONLY);
  const int directory = ::open(argv[2], O_RDONLY | O_DIRECTORY);
  struct stat status {};
  if (input < 0 || directory < 0 || ::fstat(input, &status) != 0) {
    std::perror("write_floor");
    return 1;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const char* text = static_cast<const char*>(
      size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, input, 0));
  std::string piece;
  std::size_t at = 0;
  for (long k = 1; at <= size && size > 0; ++k) {
    const void* found = std::memchr(text + at, '.', size - at);
    const std::size_t end =
        found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - text);
    piece.assign(text + at, end - at).push_back('\n');
    const std::string name = "datei" + std::to_string(k);
    const int file = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (file < 0 || ::write(file, piece.data(), piece.size()) < 0 || ::close(file) != 0) {
      std::perror(name.c_str());
      return 1;
    }
    at = end + 1;
  }
  return 0;
}
