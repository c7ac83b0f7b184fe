#pragma once
// Writing a set of files that belong together (the files of a table set) so that the set is
// replaced as a whole or not at all, and no file is ever rewritten in place: a program that has
// one of the old files open keeps reading the old bytes.
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace talven::tables_tool {

struct FileToWrite {
  std::string path;
  std::string_view bytes;
};

// The file-system steps of write_file_set, each giving an empty text on success and the
// system's reason on failure. Tests replace them to make one step fail.
struct FileSetSteps {
  // Creates or empties `path` and writes `bytes` to it, flushed and closed.
  std::function<std::string(const std::string& path, std::string_view bytes)> write;
  // Renames `from` over `to`, replacing `to` when it exists.
  std::function<std::string(const std::string& from, const std::string& to)> replace;
};

// The steps on the real file system.
const FileSetSteps& real_file_steps();

// Writes every file under a temporary name beside its target, then, once all are written, renames
// each over its target. When a write fails, the temporary files are removed and no target is
// touched. When a rename fails, the targets already replaced get their old files back (kept under
// a second temporary name until the whole set is in place). Gives true when the whole set is in
// place; otherwise false, after naming on `err` the file, the reason and what the set now holds.
bool write_file_set(std::span<const FileToWrite> files, std::ostream& err,
                    const FileSetSteps& steps = real_file_steps());

}  // namespace talven::tables_tool
