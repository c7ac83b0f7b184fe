#pragma once
// A text file written as the grouper's users expect it: every line end "\n" is written as CR+LF,
// every other byte as it is (the texts of the grouper are Latin-1 bytes; input bytes are carried
// through unchanged). Writing is buffered; flush() pushes the buffer to the file at once.
//
// Every system call that writes or closes the file is checked in one place. The first failure
// (a full disk, an I/O error, a file too large, an error at close) is kept: failed() tells it,
// path() and failure_reason() say which file and why, and every later write is dropped. The file
// is then cut back to the end of its last whole line, so that it never ends inside a record.
//
// While a WriteQueue holds the file, every operation below is handed over to its writer thread,
// which carries it out on this object as the calling thread would (see write_queue.h); close()
// first waits for the queue.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_handle.h"
#include "platform/write_queue.h"

namespace talven {

namespace platform_detail {

// Test seam of the writer: a failure that the system-call wrapper plays on every TextOutput
// created afterwards whose file name (the last part of its path) is `file_name`. Not set in a
// normal run.
struct WriteFault {
  std::string file_name;
  // Bytes the file accepts; the write that would go beyond them writes what fits and fails.
  std::uint64_t accepted_bytes = UINT64_MAX;
  bool fail_at_close = false;  // every write succeeds, the close reports an I/O error
};
void set_write_fault(std::optional<WriteFault> fault);

}  // namespace platform_detail

class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();

  enum class CreateStatus {
    created,
    failed,  // the file cannot be opened or emptied: failure_reason() says why
    locked,  // another process holds the file's lock; the file is left as it was
  };
  enum class Lock { none, exclusive };

  // Creates or empties `path` for writing; false when that is not possible.
  bool create(const std::string& path) { return create(path, Lock::none) == CreateStatus::created; }
  // With Lock::exclusive, a regular file is locked for as long as it stays open, before it is
  // emptied: when another process holds its lock, nothing is changed and `locked` is given. The
  // lock is the operating system's (no lock file), so a process that dies leaves none behind.
  CreateStatus create(const std::string& path, Lock lock);
  bool is_open() const { return handle_ != platform_detail::no_handle; }

  // The path given to create().
  const std::string& path() const { return path_; }
  // True once a write, flush or close has failed; stays true until the next create().
  bool failed() const { return failed_; }
  // A flag that the first failure also sets, so that one test tells whether any of several
  // files has failed; null (none) by default.
  void set_failure_flag(bool* flag) { failure_flag_ = flag; }
  // The system's reason of the last failure (of create(), a write or the close), in its words.
  const std::string& failure_reason() const { return reason_; }
  // Waits until a queue that holds the file has made every write handed over, and gives its
  // files back to the calling thread; failed() and failure_reason() are asked after it.
  void wait_for_writes() const {
    if (queue_ != nullptr) queue_->finish();
  }

  // Writes `text`, every "\n" in it as CR+LF and every other byte as it is.
  void write(std::string_view text) {
    if (queue_ != nullptr) return queued_write(text);
    write_now(text);
  }
  // printf-style formatted write; the formatted text goes through write().
#ifdef _WIN32
  // The mingw runtime's C99 formatting (as on Linux) is used, not the system DLL's: the
  // format is checked as such.
  void print(const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
  // Writes `bytes` exactly as they are, buffered: no line end is converted (the caller has
  // already put CR+LF where it wants them).
  void write_as_is(std::string_view bytes) {
    if (queue_ != nullptr) return queued(WriteQueue::Operation::append, bytes);
    if (handle_ != platform_detail::no_handle) put_raw(bytes.data(), bytes.size());
  }
  // Room for `size` bytes after what the buffer holds, for the caller to fill in place; nullptr
  // when the file is not open or the buffer lacks that room. The bytes are written exactly as
  // the caller leaves them (no line end is converted) once keep(size) is called; until then
  // nothing is written.
  char* room_for(std::size_t size) {
    if (queue_ != nullptr) return size <= WriteQueue::largest_operation ? queue_->room(size) : nullptr;
    if (handle_ == platform_detail::no_handle || buffer_.size() - used_ < size) return nullptr;
    return buffer_.data() + used_;
  }
  // Keeps the `size` bytes filled in the room that room_for(size) gave.
  void keep(std::size_t size) {
    if (queue_ != nullptr) return queue_->push(*this, WriteQueue::Operation::append, size);
    used_ += size;
  }
  // Pushes the buffer to the file; false when the file has failed (now or before). While a
  // queue holds the file: false once the writer thread has met a failure of any of its files.
  bool flush() {
    if (queue_ != nullptr) {
      queued(WriteQueue::Operation::flush, {});
      return !queue_->failed();
    }
    return flush_now();
  }
  // Writes `bytes` exactly as they are (no line end is converted: the caller has already put
  // CR+LF where it wants them), after what the buffer holds, and flushes: when they fit the
  // buffer, both go to the file in one write. With an empty buffer the bytes go out from where
  // they lie, without a copy.
  void write_through(std::string_view bytes) {
    if (queue_ != nullptr) return queued(WriteQueue::Operation::through, bytes);
    write_through_now(bytes);
  }
  // Flushes and closes; false when a write, the flush or the close failed. Nothing happens (true)
  // when the file is not open.
  bool close();
  // Forgets what the buffer holds, without writing it.
  void discard_buffer() {
    if (queue_ != nullptr) queue_->finish();
    used_ = 0;
  }
  // Cuts the open file back to nothing (what the buffer holds is forgotten too).
  void empty();

 private:
  friend class WriteQueue;

  // The operations themselves, on the thread that owns the file's buffer: the caller's, or the
  // writer thread's while a queue holds the file.
  void write_now(std::string_view text) {
    // A text of one line and its line end, as a record or a report line is, whose CR+LF form
    // fits the buffer goes in as one copy; any other text is cut at its line ends.
    if (handle_ != platform_detail::no_handle && !text.empty() && text.back() == '\n' &&
        text.size() < buffer_.size() - used_) {
      const std::size_t body = text.size() - 1;
      if (std::memchr(text.data(), '\n', body) == nullptr) {
        char* out = buffer_.data() + used_;
        std::memcpy(out, text.data(), body);
        out[body] = '\r';
        out[body + 1] = '\n';
        used_ += body + 2;
        return;
      }
    }
    write_pieces(text);
  }
  // write() of any text: the pieces between its line ends, each line end as CR+LF.
  void write_pieces(std::string_view text);
  void put_raw(const char* data, std::size_t size);
  bool flush_now();
  void write_through_now(std::string_view bytes);
  // An operation handed over to the queue, its bytes copied into it; one too large for the
  // queue is carried out here once the queue is empty.
  void queued(WriteQueue::Operation operation, std::string_view bytes);
  void queued_write(std::string_view text);
  // Writes the bytes to the file. A failure is kept (failed()), the file is cut back to its last
  // whole line and every later write is dropped.
  void write_out(const char* data, std::size_t size);
  // The system calls, each in one place, with the test seam in front of them. system_write gives
  // the bytes written, or -1 with the system's code in error_code_.
  long long system_write(const char* data, std::size_t size);
  bool system_close();
  void record_failure();
  // The end of a write that the system took only in part (out of the hot path).
  [[gnu::noinline]] void write_rest(const char* data, std::size_t size, long long wrote);
  // Where the last whole line ends after `size` bytes just written that need not end one.
  [[gnu::noinline]] void note_line_piece(const char* data, std::size_t size);
  // The failure of a write after `done` of its bytes were taken (out of the hot path).
  [[gnu::cold, gnu::noinline]] void write_failed(const char* data, std::size_t done);
  // The seam's budget: false when this write must fail; otherwise `size` is cut to what the
  // budget still takes (a short write).
  bool seam_takes(std::size_t& size);
  // Takes the handle of a file just created (and emptied), with the seam's fault when it has one.
  void opened(platform_detail::NativeHandle handle);
  // Cuts the file back to `size` bytes (a regular file only).
  void cut_to(std::uint64_t size);

  // The queue that holds the file, if any: the only member that the caller's thread reads while
  // the writer thread writes the others, on a cache line of its own.
  alignas(64) WriteQueue* queue_ = nullptr;
  alignas(64) platform_detail::NativeHandle handle_ = platform_detail::no_handle;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::string path_;
  std::string reason_;
  unsigned long error_code_ = 0;  // the system's code of a failed write, until it is put in words
  bool failed_ = false;
  bool* failure_flag_ = nullptr;
  bool regular_ = false;         // a regular file: it can be cut back and locked
  std::uint64_t written_ = 0;    // bytes the system took, from the start of the file
  std::uint64_t whole_end_ = 0;  // where the last whole line written ends
  // The seam's budget for this file, when a fault was set for it.
  bool fault_armed_ = false;
  bool fault_at_close_ = false;
  std::uint64_t fault_budget_ = 0;
};

}  // namespace talven
