#include "file_set.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace talven::tables_tool {

namespace {

namespace fs = std::filesystem;

std::string reason_of(int error) {
  return error != 0 ? std::generic_category().message(error) : "the system gives no reason";
}

std::string write_file(const std::string& path, std::string_view bytes) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return reason_of(errno);
  int error = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) error = errno != 0 ? errno : EIO;
  if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  // On disk before it is renamed over the old file: a crash after the rename then finds the
  // whole new file, never an empty or partial one.
#ifdef _WIN32
  if (error == 0 && _commit(_fileno(file)) != 0) error = errno != 0 ? errno : EIO;
#else
  if (error == 0 && ::fsync(fileno(file)) != 0) error = errno != 0 ? errno : EIO;
#endif
  if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error != 0 ? reason_of(error) : std::string();
}

std::string rename_over(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error ? error.message() : std::string();
}

// Puts the entries of a directory on disk (the renames of the set), where the system allows it;
// a file system that cannot sync a directory is left as it is.
void sync_directory([[maybe_unused]] const fs::path& directory) {
#ifndef _WIN32
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
#endif
}

// A suffix that no other run of the tool picks at the same time, for the temporary names.
std::string unique_suffix() {
  uint64_t value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    value ^= static_cast<uint64_t>(device()) << 32 | device();
  } catch (const std::exception&) {
    // No random source: the clock alone still differs from one run to the next.
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 12; ++i, value >>= 4) text += digits[value & 15];
  return text;
}

// Removes a file of the tool's own (a temporary or a kept old file); one that cannot be removed
// is named, so that nothing is left behind without a word.
void remove_own_file(const std::string& path, std::ostream& err) {
  std::error_code error;
  fs::remove(path, error);
  if (error) err << "warning: " << path << " cannot be removed (" << error.message() << "): remove it by hand\n";
}

// One file of the set on its way: its temporary name, and where its old file is kept (empty when
// the target did not exist).
struct Pending {
  const FileToWrite* file;
  std::string temporary;
  std::string kept_old;
};

}  // namespace

const FileSetSteps& real_file_steps() {
  static const FileSetSteps steps{write_file, rename_over};
  return steps;
}

bool write_file_set(std::span<const FileToWrite> files, std::ostream& err, const FileSetSteps& steps) {
  const std::string suffix = unique_suffix();
  std::vector<Pending> pending;
  const auto remove_temporaries = [&] {
    for (const Pending& p : pending) {
      remove_own_file(p.temporary, err);
      if (!p.kept_old.empty()) remove_own_file(p.kept_old, err);
    }
  };

  // Every file under its temporary name: until all are written, no target is touched.
  for (const FileToWrite& file : files) {
    pending.push_back({&file, file.path + ".tmp-" + suffix, {}});
    const std::string reason = steps.write(pending.back().temporary, file.bytes);
    if (!reason.empty()) {
      err << file.path << ": cannot be written (" << reason << ")\n"
          << "nothing replaced: the old files are kept\n";
      remove_temporaries();
      return false;
    }
  }

  // The old files are kept under a second name (a hard link where the file system has them, a
  // copy otherwise), so that a rename that fails midway can give them back.
  for (Pending& p : pending) {
    std::error_code error;
    if (!fs::exists(p.file->path, error)) continue;
    const std::string kept = p.file->path + ".old-" + suffix;
    fs::create_hard_link(p.file->path, kept, error);
    if (error) {
      std::error_code ignored;
      fs::remove(kept, ignored);  // a link that was half made
      error.clear();
      fs::copy_file(p.file->path, kept, error);
    }
    if (error) {
      err << p.file->path << ": cannot be kept while it is replaced (" << error.message() << ")\n"
          << "nothing replaced: the old files are kept\n";
      std::error_code ignored;
      fs::remove(kept, ignored);
      remove_temporaries();
      return false;
    }
    p.kept_old = kept;
  }

  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::string reason = steps.replace(pending[i].temporary, pending[i].file->path);
    if (reason.empty()) continue;
    err << pending[i].file->path << ": cannot be replaced (" << reason << ")\n";
    // Give the files already replaced their old content back; a target that did not exist
    // before goes away again.
    std::vector<std::string> left_new;
    for (std::size_t j = 0; j < i; ++j) {
      Pending& p = pending[j];
      std::string back;
      if (p.kept_old.empty()) {
        std::error_code error;
        fs::remove(p.file->path, error);
        if (error) back = error.message();
      } else {
        back = steps.replace(p.kept_old, p.file->path);
      }
      if (!back.empty()) {
        err << p.file->path << ": cannot be given its old content back (" << back << ")"
            << (p.kept_old.empty() ? "" : "; the old file is kept as " + p.kept_old) << "\n";
        left_new.push_back(p.file->path);
        p.kept_old.clear();  // left where it is for the user
      }
    }
    if (left_new.empty()) {
      err << "nothing replaced: the old files are kept\n";
    } else {
      err << "the set is mixed: the new";
      for (const std::string& path : left_new) err << " " << path;
      err << " beside old files; run the build again\n";
    }
    remove_temporaries();
    return false;
  }

  for (const Pending& p : pending) {
    if (!p.kept_old.empty()) remove_own_file(p.kept_old, err);
  }
  std::vector<fs::path> synced;
  for (const Pending& p : pending) {
    const fs::path parent = fs::path(p.file->path).parent_path();
    if (std::find(synced.begin(), synced.end(), parent) != synced.end()) continue;
    synced.push_back(parent);
    sync_directory(parent);
  }
  return true;
}

}  // namespace talven::tables_tool
