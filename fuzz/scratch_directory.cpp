/*
 * Gives the process one temporary directory and reads and writes whole files by path. The
 * directory is made on first use and deleted by the destructor of a static object, so it stays
 * behind when the process aborts.
 */
#include "scratch_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace talven::fuzz {
namespace {

struct Scratch {
  std::string path;
  Scratch() {
    std::error_code error;
    std::string base = std::filesystem::is_directory("/dev/shm", error)
                           ? std::string("/dev/shm")
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/talven-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable copy that ends in a null
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      std::perror("talven fuzz: mkdtemp");
      std::abort();
    }
    path = buffer.data();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratch_directory() {
  static Scratch scratch;
  return scratch.path;
}

// Unlinking first leaves the old file's bytes to whoever still has it open or mapped.
bool write_scratch_file(const std::string& path, const void* data, std::size_t size) {
  ::unlink(path.c_str());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t wrote = ::write(fd, bytes + done, size - done);
    // A write may take only part of the data, hence the loop; after an error the partial file
    // remains and the result is false.
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);
  return done == size;
}

std::string read_scratch_file(const std::string& path) {
  std::string content;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[1 << 14];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

}  // namespace talven::fuzz
