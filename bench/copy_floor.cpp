// The least a tool that looks at every byte can do here: read into one 256 KiB buffer and write
// it out, nothing else. The buffer starts OFFSET bytes past a page, so that the cost of a buffer
// that is not aligned can be seen beside one that is (the kernel's copy into and out of it is
// slower on some processors when it is not). With --crlf each CR LF is made LF in place before
// the write, the least a tool that writes LF lines from a CR LF text does.
//   copy_floor [--crlf] INPUT OUTPUT [OFFSET]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Drops the CR of every CR LF in bytes[0, size), in place; gives back the size left. A CR LF cut
// by the block's end keeps its CR (a floor, not a tool).
std::size_t CrLfToLf(char* bytes, std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < size;) {
    const void* found = std::memchr(bytes + at, '\r', size - at);
    const std::size_t end =
        found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    std::memmove(bytes + kept, bytes + at, end - at);
    kept += end - at;
    at = end;
    if (at < size) {
      if (at + 1 >= size || bytes[at + 1] != '\n') bytes[kept++] = '\r';
      ++at;
    }
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  const bool crlf = argc > 1 && std::string(argv[1]) == "--crlf";
  if (crlf) {
    --argc;
    ++argv;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: copy_floor [--crlf] INPUT OUTPUT [OFFSET]\n");
    return 2;
  }
  constexpr std::size_t kBlock = std::size_t{256} << 10;
  constexpr std::size_t kPage = 4096;
  const std::size_t offset = argc == 4 ? std::stoul(argv[3]) : 0;
  char* memory = static_cast<char*>(std::aligned_alloc(kPage, kBlock + 2 * kPage));
  char* buffer = memory + offset % kPage;
  const int input = ::open(argv[1], O_RDONLY);
  const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (memory == nullptr || input < 0 || output < 0) {
    std::perror("copy_floor");
    return 1;
  }
  for (;;) {
    const ssize_t got = ::read(input, buffer, kBlock);
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    const auto size = static_cast<ssize_t>(
        crlf ? CrLfToLf(buffer, static_cast<std::size_t>(got)) : static_cast<std::size_t>(got));
    for (ssize_t done = 0; done < size;) {
      const ssize_t put = ::write(output, buffer + done, static_cast<std::size_t>(size - done));
      if (put <= 0) {
        std::perror("write");
        return 1;
      }
      done += put;
    }
  }
  std::free(memory);
  return ::close(output) == 0 ? 0 : 1;
}
