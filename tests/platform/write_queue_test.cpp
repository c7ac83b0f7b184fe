#include "platform/write_queue.h"

#include <gtest/gtest.h>

#include <array>
#ifdef __linux__
#include <sched.h>
#endif
#include <cstring>
#include <random>
#include <string>

#include "platform/text_output.h"
#include "support/test_files.h"

namespace talven {
namespace {

using platform_detail::WriterThread;

// Sets the writer thread's use for one test, and gives the default back after it.
class WriterSetting {
 public:
  explicit WriterSetting(WriterThread setting) { platform_detail::set_writer_thread(setting); }
  ~WriterSetting() { platform_detail::set_writer_thread(WriterThread::automatic); }
  WriterSetting(const WriterSetting&) = delete;
  WriterSetting& operator=(const WriterSetting&) = delete;
};

// A mix of every operation over three files, the same for a given seed: texts with and without
// line ends, bytes as they are, rooms kept and rooms given up, direct writes, flushes, texts of
// up to a few thousand bytes and a few larger than the queue takes. Enough of them to go round
// the queue's rings many times and to fill them.
void write_script(std::array<TextOutput, 3>& files, unsigned seed) {
  std::mt19937 random(seed);
  auto text = [&](std::size_t size) {
    std::string bytes(size, ' ');
    for (char& c : bytes) c = static_cast<char>(random() % 7 == 0 ? '\n' : 'a' + random() % 26);
    return bytes;
  };
  for (int step = 0; step < 30000; ++step) {
    TextOutput& file = files[random() % files.size()];
    const std::size_t size = random() % 100 == 0 ? random() % 5000 : random() % 200;
    switch (random() % 8) {
      case 0:
        file.write(text(size));
        break;
      case 1:
        file.write(text(size) + "\n");
        break;
      case 2:
        file.write_as_is(text(size));
        break;
      case 3:
      case 4: {
        // As the callers do: a room filled in place, or the bytes as they are when the buffer
        // lacks the room.
        const std::string bytes = text(size);
        const bool kept = random() % 4 != 0;
        if (char* room = file.room_for(bytes.size()); room != nullptr) {
          std::memcpy(room, bytes.data(), bytes.size());
          if (kept) file.keep(bytes.size());
        } else if (kept) {
          file.write_as_is(bytes);
        }
        break;
      }
      case 5:
        file.write_through(text(size) + "\r\n");
        break;
      case 6:
        file.flush();
        break;
      case 7:
        file.print("%d:%s\n", step, text(size % 50).c_str());
        break;
    }
    if (step % 10000 == 5000) {
      // Larger than the queue takes: written on the calling thread, in its place in the order.
      file.write(text(WriteQueue::largest_operation + 1000));
      file.write_through(text(WriteQueue::largest_operation * 2));
    }
  }
}

// The same operations with no queue, through the writer thread, and through the queue that the
// calling thread carries out itself (as on one core).
TEST(WriteQueue, EveryOperationReachesItsFileAsOnTheCallingThread) {
  test::TempDir dir;
  const std::array<const char*, 3> names = {"a", "b", "c"};
  struct Mode {
    const char* prefix;
    WriterThread setting;
  };
  for (const Mode mode : {Mode{"direct-", WriterThread::no_queue}, Mode{"thread-", WriterThread::always},
                          Mode{"caller-", WriterThread::never}}) {
    const WriterSetting setting(mode.setting);
    std::array<TextOutput, 3> files;
    for (std::size_t k = 0; k < files.size(); ++k) {
      ASSERT_TRUE(files[k].create(dir.file(std::string(mode.prefix) + names[k])));
    }
    WriteQueue queue;
    std::array<TextOutput*, 3> attached = {&files[0], &files[1], &files[2]};
    EXPECT_EQ(queue.start(attached), mode.setting != WriterThread::no_queue);
    EXPECT_EQ(queue.running(), mode.setting == WriterThread::always);
    write_script(files, 2027);
    queue.finish();
    EXPECT_FALSE(queue.attached());
  }
  for (const char* name : names) {
    const std::string direct = test::read_file(dir.file(std::string("direct-") + name));
    EXPECT_GT(direct.size(), 500000u);
    for (const char* prefix : {"thread-", "caller-"}) {
      EXPECT_TRUE(direct == test::read_file(dir.file(prefix + std::string(name))))
          << "file " << prefix << name << " differs";
    }
  }
}

// The close of one file waits for every operation of every file; from then on all of them write
// on the calling thread, where a flush is on disk when it returns.
TEST(WriteQueue, CloseWaitsForTheQueueAndTheFilesGoOnAlone) {
  const WriterSetting setting(WriterThread::always);
  test::TempDir dir;
  TextOutput first;
  TextOutput second;
  ASSERT_TRUE(first.create(dir.file("first")));
  ASSERT_TRUE(second.create(dir.file("second")));
  WriteQueue queue;
  const std::array<TextOutput*, 2> attached = {&first, &second};
  ASSERT_TRUE(queue.start(attached));
  std::string expected;
  for (int k = 0; k < 5000; ++k) {
    const std::string record = "record " + std::to_string(k) + "\r\n";
    first.write_through(record);
    second.write("entry\n");
    expected += record;
  }
  first.close();
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(test::read_file(dir.file("first")), expected);
  second.flush();
  EXPECT_EQ(test::read_file(dir.file("second")).size(), 5000u * 7);
}

// Without a writer thread the queue is carried out by the caller's thread: when it is full,
// when it is waited for and at the end. Without the queue every operation is made at once.
TEST(WriteQueue, WithoutAThreadTheCallerCarriesOutTheQueue) {
  test::TempDir dir;
  {
    const WriterSetting setting(WriterThread::never);
    TextOutput file;
    ASSERT_TRUE(file.create(dir.file("queued")));
    WriteQueue queue;
    const std::array<TextOutput*, 1> attached = {&file};
    ASSERT_TRUE(queue.start(attached));
    EXPECT_FALSE(queue.running());
    file.write_through("first\r\n");
    EXPECT_EQ(test::read_file(dir.file("queued")), "");
    // More records than the queue holds: the first ones are written while the caller goes on.
    for (int k = 0; k < 3000; ++k) file.write_through("record\r\n");
    const std::size_t written = test::read_file(dir.file("queued")).size();
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 7u + 3000u * 8);
    queue.wait_until_empty();
    EXPECT_EQ(test::read_file(dir.file("queued")).size(), 7u + 3000u * 8);
    file.write_through("last\r\n");
    queue.finish();
    EXPECT_EQ(test::read_file(dir.file("queued")).size(), 7u + 3000u * 8 + 6);
    file.write_through("after\r\n");  // detached: at once
    EXPECT_EQ(test::read_file(dir.file("queued")).size(), 7u + 3000u * 8 + 6 + 7);
  }
  {
    const WriterSetting setting(WriterThread::no_queue);
    TextOutput file;
    ASSERT_TRUE(file.create(dir.file("direct")));
    WriteQueue queue;
    const std::array<TextOutput*, 1> attached = {&file};
    EXPECT_FALSE(queue.start(attached));
    file.write_through("now\r\n");
    EXPECT_EQ(test::read_file(dir.file("direct")), "now\r\n");
  }
}

#ifdef __linux__
// A process that may run on one core gets no writer thread: its own thread carries out the queue.
TEST(WriteQueue, NoWriterThreadOnOneCore) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  test::TempDir dir;
  TextOutput file;
  ASSERT_TRUE(file.create(dir.file("file")));
  WriteQueue queue;
  const std::array<TextOutput*, 1> attached = {&file};
  const bool started = queue.start(attached);
  const bool threaded = queue.running();
  queue.finish();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_TRUE(started);
  EXPECT_FALSE(threaded);
}
#endif

}  // namespace
}  // namespace talven
