#include "platform/write_queue.h"

#include "platform/text_output.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <chrono>
#include <system_error>

namespace talven {
namespace {

std::atomic<platform_detail::WriterThread> writer_setting{platform_detail::WriterThread::automatic};

// The number of cores the process may run on (its affinity, not the machine's count).
unsigned usable_cores() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 1;
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&set));
#endif
}

#ifdef __linux__
// Gives the calling thread a descriptor table of its own holding only `kept` and the standard
// streams. The kernel then finds each file of a write in a table that no other thread shares,
// without the reference counting that a shared table costs on every call. When the system
// refuses, the thread goes on with the shared table.
void keep_only_descriptors(std::vector<int> kept) {
  if (::unshare(CLONE_FILES) != 0) return;
  std::sort(kept.begin(), kept.end());
  unsigned first = 3;
  for (int fd : kept) {
    const auto at = static_cast<unsigned>(fd);
    if (at > first) (void)::close_range(first, at - 1, 0);
    first = std::max(first, at + 1);
  }
  (void)::close_range(first, ~0U, 0);
}

// Closes the writer thread's own copies of the files' descriptors: the files stay open through
// the caller's, which close them as they always do.
void close_descriptors(const std::vector<int>& kept) {
  for (int fd : kept) (void)::close(fd);
}
#endif

// A short pause in a busy wait, which leaves the core's resources to the other hardware thread.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

constexpr int spin_rounds = 512;
// A sleeping writer thread looks at the queue at least this often, whatever wakes it.
constexpr auto writer_nap = std::chrono::milliseconds(20);

std::uint64_t minus_or_zero(std::uint64_t value, std::uint64_t less) {
  return value > less ? value - less : 0;
}

}  // namespace

void platform_detail::set_writer_thread(WriterThread setting) { writer_setting = setting; }

bool WriteQueue::start(std::span<TextOutput* const> files) {
  using platform_detail::WriterThread;
  if (attached()) return false;
  const WriterThread setting = writer_setting.load();
  if (setting == WriterThread::no_queue) return false;
  const bool threaded = setting == WriterThread::always ||
                        (setting == WriterThread::automatic && usable_cores() >= 2);
  std::vector<TextOutput*> open;
  for (TextOutput* file : files) {
    if (file->is_open()) open.push_back(file);
  }
  if (open.empty()) return false;
  try {
    if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(ring_bytes);
  } catch (const std::bad_alloc&) {
    return false;  // the files write each operation at once
  }
  files_ = std::move(open);
  if (threaded) {
    try {
#ifndef __linux__
      thread_ = std::thread([this] { writer_loop(); });
#else
      std::vector<int> kept;
      for (TextOutput* file : files_) kept.push_back(file->handle_);
      thread_ = std::thread([this, kept = std::move(kept)] {
        keep_only_descriptors(kept);
        writer_loop();
        close_descriptors(kept);
      });
#endif
    } catch (const std::exception&) {
      // No thread: the caller's thread carries out the queue.
    }
  }
  failure_flags_.clear();
  for (TextOutput* file : files_) {
    failure_flags_.push_back(file->failure_flag_);
    file->failure_flag_ = &writer_failed_;
    file->queue_ = this;
  }
  return true;
}

void WriteQueue::finish() {
  if (!attached()) return;
  if (!thread_.joinable()) {
    carry_out_here();
    detach();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    writer_wake_.notify_one();
  }
  thread_.join();
  detach();
  stopping_ = false;
}

void WriteQueue::detach() {
  for (std::size_t k = 0; k < files_.size(); ++k) {
    TextOutput& file = *files_[k];
    file.queue_ = nullptr;
    file.failure_flag_ = failure_flags_[k];
    if (file.failed() && file.failure_flag_ != nullptr) *file.failure_flag_ = true;
  }
  files_.clear();
}

char* WriteQueue::room(std::size_t size) {
  std::uint64_t start = head_;
  // The bytes of one operation lie in one piece: a room that would cross the ring's end starts
  // at its beginning instead.
  if (start % ring_bytes + size > ring_bytes) start += ring_bytes - start % ring_bytes;
  const std::uint64_t end = start + size;
  const std::uint64_t pushed = pushed_here_;
  if (pushed - done_seen_ >= slot_count || end - released_after(done_seen_) > ring_bytes) {
    done_seen_ = done_.load(std::memory_order_acquire);
    if (pushed - done_seen_ >= slot_count || end - released_after(done_seen_) > ring_bytes) {
      if (!running()) {
        // Full, and no writer thread: the caller carries out the whole queue.
        carry_out_here();
      } else {
        // Full: the caller sleeps until half of the operations and half of the bytes are free
        // (more than this room needs, since a room takes at most a quarter of the bytes).
        wait_for(minus_or_zero(pushed, slot_count / 2),
                 std::max(minus_or_zero(end, ring_bytes), minus_or_zero(head_, ring_bytes / 2)));
      }
    }
  }
  room_start_ = start;
  return bytes_.get() + start % ring_bytes;
}

void WriteQueue::push(TextOutput& file, Operation operation, std::size_t size) {
  const std::uint64_t pushed = pushed_here_;
  slots_[pushed % slot_count] =
      Slot{&file, room_start_, stay_here_, static_cast<std::uint32_t>(size), operation};
  head_ = room_start_ + size;
  pushed_here_ = pushed + 1;
  pushed_.store(pushed + 1);
  // A writer thread sleeps only on an empty queue, after it has looked for a while: the caller
  // has paused (a slow input), and what it hands over now is written at once.
  if (writer_sleeping_.load()) [[unlikely]] wake_writer();
}

void WriteQueue::wait_until_empty() {
  if (running()) {
    wait_for(pushed_here_, head_);
  } else {
    carry_out_here();
  }
}

void WriteQueue::carry_out_here() {
  std::uint64_t done = done_.load(std::memory_order_relaxed);
  carry_out_until(done, pushed_here_);
  done_seen_ = done;
}

void WriteQueue::wake_writer() {
  // The lock orders the wake-up after the writer's last look at the queue; the writer is woken
  // after it is released, so that it does not wake to a lock still held.
  { std::lock_guard lock(mutex_); }
  writer_wake_.notify_one();
}

void WriteQueue::wait_for(std::uint64_t operations, std::uint64_t bytes) {
  auto ready = [&] {
    done_seen_ = done_.load();
    return done_seen_ >= operations && released_after(done_seen_) >= bytes;
  };
  std::unique_lock lock(mutex_);
  wanted_done_ = operations;
  wanted_released_ = bytes;
  caller_waiting_ = true;
  if (writer_sleeping_) writer_wake_.notify_one();
  caller_wake_.wait(lock, ready);
  caller_waiting_ = false;
}

void WriteQueue::writer_loop() {
  std::uint64_t done = done_.load(std::memory_order_relaxed);
  for (;;) {
    std::uint64_t available = pushed_.load(std::memory_order_acquire);
    for (int round = 0; available == done && round < spin_rounds; ++round) {
      spin_pause();
      available = pushed_.load(std::memory_order_acquire);
    }
    if (available == done) {
      std::unique_lock lock(mutex_);
      writer_sleeping_ = true;
      writer_wake_.wait_for(lock, writer_nap, [&] { return pushed_.load() != done || stopping_; });
      writer_sleeping_ = false;
      if (pushed_.load() == done && stopping_) return;
      continue;
    }
    carry_out_until(done, available);
  }
}

void WriteQueue::carry_out_until(std::uint64_t& done, std::uint64_t available) {
  for (; done != available; ++done) {
    const Slot& slot = slots_[done % slot_count];
    // After a failure, the operations of later stays are dropped.
    if (!writer_failed_ || slot.stay == failed_stay_) {
      carry_out(slot);
      if (writer_failed_ && !failed_.load(std::memory_order_relaxed)) [[unlikely]] {
        failed_stay_ = slot.stay;
        failed_.store(true, std::memory_order_release);
      }
    }
    // The slot is the caller's again once done_ counts it: nothing is read from it after.
    const std::uint64_t end = slot.start + slot.size;
    done_.store(done + 1);
    if (caller_waiting_.load() && done + 1 >= wanted_done_.load() &&
        end >= wanted_released_.load()) [[unlikely]] {
      { std::lock_guard lock(mutex_); }
      caller_wake_.notify_one();
    }
  }
}

void WriteQueue::carry_out(const Slot& slot) {
  const char* data = bytes_.get() + slot.start % ring_bytes;
  TextOutput& file = *slot.file;
  switch (slot.operation) {
    case Operation::append:
      file.put_raw(data, slot.size);
      break;
    case Operation::flush:
      file.flush_now();
      break;
    case Operation::through:
      file.write_through_now(std::string_view(data, slot.size));
      break;
  }
}

}  // namespace talven
