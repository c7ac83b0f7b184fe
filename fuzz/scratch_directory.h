#pragma once
// A private directory for the files of one fuzzing process, in memory-backed storage when the
// machine has it; removed with its content when the process ends normally.
#include <cstddef>
#include <string>

namespace talven::fuzz {

// Creates the directory on the first call and gives the same path afterwards (no final '/').
const std::string& scratch_directory();

// Writes `size` bytes to `path` (a new file each time); false when it cannot.
bool write_scratch_file(const std::string& path, const void* data, std::size_t size);

// The whole content of a file, empty when it cannot be read.
std::string read_scratch_file(const std::string& path);

}  // namespace talven::fuzz
