#pragma once
// A writer thread for several TextOutputs. While it runs, every operation on an attached file
// (bytes appended to its buffer, a flush, a direct write) is handed over in one queue, in the
// order the caller makes them, and the writer thread carries them out on the file exactly as the
// caller's own thread would have: the same buffers, the same write calls, in the same order
// across all files. The caller goes on with its work while the system takes the bytes.
//
// The queue is bounded: a ring of 1024 operations (a stay hands over one to three: its record,
// an rsa.err entry, a diffghm.rsa entry) over a ring of 1 MiB of bytes. A caller that finds it
// full waits until half of both is free again, so that it sleeps and is woken once for hundreds
// of records; the writer thread, when it finds the queue empty, looks again for a short while
// and then sleeps until operations wait for it.
//
// A write that fails on the writer thread fails as it would on the caller's (the file keeps its
// failure and is cut back to its last whole line). The writer thread then carries out the rest
// of the operations of the same stay, as the caller's thread would before it looks at the
// failure, and none after: every file is left as the run on one thread leaves it. failed()
// tells the caller, which ends the run.
//
// finish() (also called by the destructor and by the close() of any attached file) waits until
// every operation has been carried out, stops the thread and gives the files back to the
// caller's thread: from then on they write synchronously, from the state the last operation
// left.
//
// Where the machine lets the process use only one core, or no thread can be started, there is
// no writer thread: the queue is the same, and the caller's own thread carries out everything it
// holds whenever it is full, when it is waited for and at finish(). The stays are then grouped
// by the hundred between the writes of their records, which keeps the grouping's code and data
// and the system's write path each in the processor's caches for longer than one stay; the
// files and their failures are the same.
#include <atomic>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace talven {

class TextOutput;

namespace platform_detail {
// Whether a writer thread is used: by the number of cores the process may run on (the default),
// always (even on one core), or never: the queue carried out by the caller's thread (as on one
// core). With `no_queue` there is no queue either: every operation is carried out when it is
// made, so that the file holds each record as soon as it is written (talven-explain reads them
// back), and a run is made exactly as a plain one-thread writer makes it (the tests' reference).
enum class WriterThread { automatic, always, never, no_queue };
void set_writer_thread(WriterThread setting);
}  // namespace platform_detail

class WriteQueue {
 public:
  // The largest operation the queue takes; a larger one is carried out on the caller's thread
  // once the queue is empty.
  static constexpr std::size_t largest_operation = std::size_t{1} << 16;

  WriteQueue() = default;
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;
  ~WriteQueue() { finish(); }

  // Attaches the open files to the queue, and to a new writer thread when one is to be used and
  // can be started; false (nothing attached) when there is no file or no memory for the queue.
  bool start(std::span<TextOutput* const> files);
  // Waits for every operation to be carried out, stops the thread and detaches the files.
  void finish();
  bool attached() const { return !files_.empty(); }
  bool running() const { return thread_.joinable(); }

  // The operations handed over from now on are those of the next stay.
  void next_stay() { ++stay_here_; }
  // True once a write of an attached file has failed on the writer thread.
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // After finish(): the failure happened in a stay before the current one, which the run on one
  // thread would not have begun.
  bool failed_before_this_stay() const { return failed() && failed_stay_ < stay_here_; }

  // The operations that TextOutput hands over.
  enum class Operation : std::uint8_t {
    append,   // the bytes go into the file's buffer, CR+LF already in place
    flush,    // the file's buffer goes to the file
    through,  // write_through(): the bytes after the buffer, then a flush
  };
  // Room for `size` (at most largest_operation) bytes of the next operation, waiting for the
  // writer thread when the queue is full. The room stays the caller's until push(); a second
  // room() before it gives the same place again.
  char* room(std::size_t size);
  // Hands over the operation whose `size` bytes the caller has put in the last room().
  void push(TextOutput& file, Operation operation, std::size_t size);
  // Waits until the writer thread has carried out every operation handed over.
  void wait_until_empty();

 private:
  static constexpr std::size_t slot_count = 1024;
  static constexpr std::uint64_t ring_bytes = std::uint64_t{1} << 20;
  // A room takes at most a quarter of the bytes, so that half of them free holds any room.
  static_assert(largest_operation * 4 <= ring_bytes);

  struct Slot {
    TextOutput* file;
    std::uint64_t start;  // position of the bytes, counted from the start of the run
    std::uint64_t stay;   // the stay that handed it over (next_stay() counts them)
    std::uint32_t size;
    Operation operation;
  };

  void writer_loop();
  // Carries out the operations from `done` up to `available`, with the rule after a failure.
  void carry_out_until(std::uint64_t& done, std::uint64_t available);
  void carry_out(const Slot& slot);
  // Without a writer thread: the caller's thread carries out every operation handed over.
  void carry_out_here();
  void detach();
  // Blocks the caller until the writer has carried out `operations` and freed the bytes up to
  // `bytes`.
  void wait_for(std::uint64_t operations, std::uint64_t bytes);
  void wake_writer();

  std::array<Slot, slot_count> slots_{};
  std::vector<TextOutput*> files_;
  std::vector<bool*> failure_flags_;  // the files' own, given back by finish()
  std::unique_ptr<char[]> bytes_;
  // The caller's side. The bytes the writer is done with are those up to the end of the last
  // operation carried out, which the caller reads from its own slots.
  std::uint64_t head_ = 0;        // where the next room starts, before any wrap
  std::uint64_t room_start_ = 0;  // where the last room() starts
  std::uint64_t pushed_here_ = 0;  // operations handed over
  std::uint64_t done_seen_ = 0;    // done_ as last read: the queue is full only when it says so
  std::uint64_t stay_here_ = 0;
  // The writer's side: the failure flag of every attached file while it runs, and the stay of
  // the first failure (read by the caller after finish()).
  alignas(64) bool writer_failed_ = false;
  std::uint64_t failed_stay_ = 0;
  alignas(64) std::atomic<bool> failed_{false};
  std::uint64_t released_after(std::uint64_t done) const {
    if (done == 0) return 0;
    const Slot& last = slots_[(done - 1) % slot_count];
    return last.start + last.size;
  }
  // Counters shared by both threads, each written by one of them and on a cache line of its
  // own, so that the one that only reads it does not take the line at every operation.
  alignas(64) std::atomic<std::uint64_t> pushed_{0};  // operations handed over (caller)
  alignas(64) std::atomic<std::uint64_t> done_{0};    // operations carried out (writer)
  // Sleep and wake-up of both sides, under mutex_.
  alignas(64) std::atomic<bool> writer_sleeping_{false};
  std::atomic<bool> stopping_{false};  // finish() asks the writer to end (caller)
  alignas(64) std::atomic<bool> caller_waiting_{false};
  std::atomic<std::uint64_t> wanted_done_{0};
  std::atomic<std::uint64_t> wanted_released_{0};
  std::mutex mutex_;
  std::condition_variable writer_wake_;
  std::condition_variable caller_wake_;
  std::thread thread_;
};

}  // namespace talven
