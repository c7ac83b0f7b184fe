#pragma once
// What a tool needs to run talven on the user's input without touching the user's files: a
// private directory for the run files and the output file, the run directory pointed at it for
// the run's lifetime, and the output file read back record by record while talven writes it.
#include <deque>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace talven::explain {

// A directory of the tool's own, removed with everything in it when the object goes away.
class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  // Makes a new directory "<prefix>-XXXXXX" in the system's temporary directory.
  bool create(std::string_view prefix);

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// An environment variable set for the lifetime of the object, then given back its former value.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  void set(const char* value);

  const char* name_;
  std::optional<std::string> old_;
};

// talven's run files written by the thread that hands the stays over, for the object's
// lifetime: a tool that reads the output file back then finds each stay's record written before
// the next stay is handed over.
class RunOnOneThread {
 public:
  RunOnOneThread();
  RunOnOneThread(const RunOnOneThread&) = delete;
  RunOnOneThread& operator=(const RunOnOneThread&) = delete;
  ~RunOnOneThread();
};

// The output file read while talven writes it: complete records only (every line end is CR+LF),
// the copy of the header line skipped.
class OutputRecords {
 public:
  explicit OutputRecords(std::string path) : path_(std::move(path)) {}

  // Appends to `records` every record completed since the last call.
  void read_new(std::deque<std::string>& records);

  // Reads what the file holds beyond what was read, then next() gives the records completed
  // since, one at a time, as views valid until the next read_more().
  void read_more();
  bool next(std::string_view& record);

 private:
  std::string path_;
  std::ifstream in_;
  std::string pending_;     // bytes read and not yet given as records
  std::size_t given_ = 0;   // bytes of pending_ given by next() since the last read_more()
  bool header_seen_ = false;
};

// True for a rejection record of the input stream, false for an RSA record.
bool is_rejection_record(std::string_view record);

}  // namespace talven::explain
