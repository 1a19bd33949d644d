// The least a tool that looks at every byte can do here: read into one 256 KiB buffer and write
// it out, nothing else. The buffer starts OFFSET bytes past a page, so that the cost of a buffer
// that is not aligned can be seen beside one that is (the kernel's copy into and out of it is
// slower on some processors when it is not).
//   copy_floor INPUT OUTPUT [OFFSET]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: copy_floor INPUT OUTPUT [OFFSET]\n");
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
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(output, buffer + done, static_cast<std::size_t>(got - done));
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
