#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace talven {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept { *this = std::move(other); }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
    fallback_ = std::move(other.fallback_);
    data_ = mapped_ ? std::exchange(other.data_, nullptr)
                    : reinterpret_cast<const uint8_t*>(fallback_.data());
    other.data_ = nullptr;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

bool ReadOnlyFile::open(const std::string& path) {
  close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  size_ = static_cast<uint64_t>(info.st_size);
  if (size_ > 0) {
    void* map = mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      data_ = static_cast<const uint8_t*>(map);
      mapped_ = true;
    } else {
      // Not mappable: read it once (the file must still be readable to count as open).
      fallback_.resize(static_cast<std::size_t>(size_));
      std::size_t done = 0;
      while (done < fallback_.size()) {
        ssize_t got = ::pread(fd, fallback_.data() + done, fallback_.size() - done,
                              static_cast<off_t>(done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
      }
      if (done == 0) {
        ::close(fd);
        fallback_.clear();
        size_ = 0;
        return false;
      }
      fallback_.resize(done);
      size_ = done;
      data_ = reinterpret_cast<const uint8_t*>(fallback_.data());
    }
  } else {
    // An empty file (or a directory-like object of size 0) must still be readable.
    char probe;
    if (::read(fd, &probe, 0) < 0) {
      ::close(fd);
      return false;
    }
  }
  fd_ = fd;
  return true;
}

void ReadOnlyFile::close() {
  if (mapped_ && data_ != nullptr) munmap(const_cast<uint8_t*>(data_), static_cast<std::size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  fallback_.clear();
}

void ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
  std::size_t available = 0;
  if (offset < size_) available = static_cast<std::size_t>(std::min<uint64_t>(out.size(), size_ - offset));
  if (available > 0) std::memcpy(out.data(), data_ + offset, available);
  if (available < out.size()) std::memset(out.data() + available, 0, out.size() - available);
}

}  // namespace talven
