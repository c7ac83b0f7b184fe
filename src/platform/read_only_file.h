#pragma once
// A binary file opened for reading and mapped into memory read-only. Reads are positioned copies
// out of the mapping; every byte that lies beyond the end of the file reads as 0.
#include <cstdint>
#include <span>
#include <string>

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
  bool is_open() const { return fd_ >= 0; }

  uint64_t size() const { return size_; }
  // The whole content of the file (empty for an empty file).
  std::span<const uint8_t> bytes() const { return {data_, static_cast<std::size_t>(size_)}; }

  // Copies out.size() bytes starting at `offset`; bytes beyond the end of the file read as 0.
  void read_at(uint64_t offset, std::span<uint8_t> out) const;
  // One byte at `offset`, 0 beyond the end.
  uint8_t byte_at(uint64_t offset) const { return offset < size_ ? data_[offset] : 0; }

 private:
  int fd_ = -1;
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  bool mapped_ = false;
  std::string fallback_;  // content held when the file cannot be mapped (e.g. a pipe-like file)
};

}  // namespace talven
