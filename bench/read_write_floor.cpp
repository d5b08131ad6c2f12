// The floor of a batch command: reads FILE in blocks of 256 KiB and writes
// BYTES bytes (the command's output size) to standard output in blocks of
// the same size, doing nothing else. Usage: read_write_floor FILE BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read_write_floor FILE BYTES\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  long long left = std::atoll(argv[2]);
  std::vector<char> block(size_t{1} << 18);
  for (;;) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n <= 0) break;
    const ssize_t out = left < n ? static_cast<ssize_t>(left) : n;
    if (out > 0 && write(1, block.data(), static_cast<size_t>(out)) != out) return 1;
    left -= out;
  }
  while (left > 0) {
    const size_t out =
        left < static_cast<long long>(block.size()) ? static_cast<size_t>(left) : block.size();
    if (write(1, block.data(), out) != static_cast<ssize_t>(out)) return 1;
    left -= static_cast<long long>(out);
  }
  return 0;
}
