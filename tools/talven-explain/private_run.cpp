/*
 * Sets up the surroundings of a run and follows the output file as it grows. The directory, the
 * variable and the writer thread setting are each undone by a destructor, so these objects must
 * live as long as the run does. The reader alternates read_more(), which takes in new bytes, and
 * next(), which cuts them into records.
 */
#include "private_run.h"

#include <cstdlib>
#include <filesystem>

#include "platform/write_queue.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace talven::explain {

PrivateDirectory::~PrivateDirectory() {
  // An empty path means that no directory was made, so there is nothing to remove. The error code
  // form is used below because a destructor must not throw.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateDirectory::create(std::string_view prefix) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return false;
  const std::string stem = std::string(prefix) + "-";
#ifndef _WIN32
  std::string pattern = (base / (stem + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  path_ = pattern;
#else
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = base / (stem + std::to_string(std::rand()));
    if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
  }
  if (path_.empty()) return false;
#endif
  return true;
}

RunOnOneThread::RunOnOneThread() {
  platform_detail::set_writer_thread(platform_detail::WriterThread::no_queue);
}

// This sets the automatic choice, not the one found at construction, so of two nested objects the
// inner one ends the effect of both.
RunOnOneThread::~RunOnOneThread() {
  platform_detail::set_writer_thread(platform_detail::WriterThread::automatic);
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
  // The old value is copied at once, since changing the environment may invalidate the pointer
  // from getenv. No value stays distinct from an empty one.
  if (const char* old = std::getenv(name); old != nullptr) old_ = std::string(old);
  set(value.c_str());
}

ScopedVariable::~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }

void ScopedVariable::set(const char* value) {
#ifndef _WIN32
  if (value != nullptr) {
    setenv(name_, value, 1);
  } else {
    unsetenv(name_);
  }
#else
  // On Windows an empty value removes the variable.
  _putenv_s(name_, value != nullptr ? value : "");
#endif
}

void OutputRecords::read_new(std::deque<std::string>& records) {
  read_more();
  for (std::string_view record; next(record);) records.emplace_back(record);
}

void OutputRecords::read_more() {
  // Given bytes are dropped here and not in next(), which keeps the views handed out valid until
  // this call. An unfinished record stays at the front.
  pending_.erase(0, given_);
  given_ = 0;
  if (!in_.is_open()) {
    in_.open(path_, std::ios::binary);
    // The file may not exist yet; the next call tries again.
    if (!in_.is_open()) return;
  }
  // The last read ended short and left the stream in a failed state, in which further reads would
  // give nothing.
  in_.clear();
  // A seek to where reading stopped: the Windows C runtime keeps answering "end of file"
  // after a read has met it, even once the file has grown, until the next seek.
  in_.seekg(0, std::ios::cur);
  char buffer[65536];
  for (;;) {
    in_.read(buffer, sizeof buffer);
    const std::streamsize got = in_.gcount();
    if (got <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool OutputRecords::next(std::string_view& record) {
  for (;;) {
    const std::size_t begin = given_;
    const std::size_t end = pending_.find('\n', begin);
    // given_ is not moved, so a partial line waits for its end: "abc\r\nde" gives "abc", and "de"
    // is kept.
    if (end == std::string::npos) return false;
    given_ = end + 1;
    std::size_t stop = end;
    if (stop > begin && pending_[stop - 1] == '\r') --stop;
    if (header_seen_) {
      record = std::string_view(pending_).substr(begin, stop - begin);
      return true;
    }
    header_seen_ = true;
  }
}

bool is_rejection_record(std::string_view record) {
  // The length check covers both fields, as the second ends at 12 + 10 = 22.
  return record.size() >= 22 && record.substr(9, 3) == "205" &&
         record.substr(12, 10) == "XXXXXXXXXX";
}

}  // namespace talven::explain
