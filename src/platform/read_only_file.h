#pragma once
// A binary file opened for reading and mapped into memory read-only. Reads are positioned copies
// out of the mapping; every byte that lies beyond the end of the file reads as 0. On Windows the
// content is read into memory when the file is opened, so that the open file stays free to be
// rewritten by others, as it is on POSIX systems.
#include <cstdint>
#include <span>
#include <string>

#include "platform/native_handle.h"

namespace talven {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ~ReadOnlyFile();

  // Opens `path`; false when it cannot be opened, is not a regular file or cannot be read.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return handle_ != platform_detail::no_handle; }

  uint64_t size() const { return size_; }
  // The whole content of the file (empty for an empty file).
  std::span<const uint8_t> bytes() const { return {data_, static_cast<std::size_t>(size_)}; }

  // Copies out.size() bytes starting at `offset`; bytes beyond the end of the file read as 0.
  void read_at(uint64_t offset, std::span<uint8_t> out) const;
  // One byte at `offset`, 0 beyond the end.
  uint8_t byte_at(uint64_t offset) const { return offset < size_ ? data_[offset] : 0; }

 private:
  platform_detail::NativeHandle handle_ = platform_detail::no_handle;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  bool mapped_ = false;
  std::string fallback_;  // content held when the file cannot be mapped (e.g. a pipe-like file)
};

}  // namespace talven
