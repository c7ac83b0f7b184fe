#include "support/test_files.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <random>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace talven::test {

#ifdef _WIN32

TempDir::TempDir() {
  // A name that no other test (of this process or another) has taken: CreateDirectory fails
  // on an existing directory, so a clash only means another draw.
  const std::string base = std::filesystem::temp_directory_path().string();
  std::mt19937_64 random(std::random_device{}() ^ GetTickCount64() ^
                         (static_cast<uint64_t>(GetCurrentProcessId()) << 32));
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = (std::filesystem::path(base) /
                                   ("talven-test-" + std::to_string(random() % 1000000000000u)))
                                      .string();
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary directory");
}

#else

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/talven-test-XXXXXX";
  std::vector<char> buffer(base.begin(), base.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

#ifdef _WIN32

namespace {

// One argument as the C runtime of the started program splits its command line back: quoted
// when it is empty or holds blanks or quotes, with the backslashes before a quote doubled.
void append_argument(std::string& command_line, const std::string& argument) {
  if (!command_line.empty()) command_line.push_back(' ');
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    command_line += argument;
    return;
  }
  command_line.push_back('"');
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    command_line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    command_line.push_back(c);
  }
  command_line.append(2 * backslashes, '\\');
  command_line.push_back('"');
}

std::string upper_name(const std::string& entry) {
  std::string name = entry.substr(0, entry.find('=', 1));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

namespace {

int start_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& output_path,
                   const std::string& error_path) {
  // The environment of this process with the extra entries in place of theirs (names are
  // case-insensitive), sorted by name as a Windows environment block is.
  std::vector<std::string> env_strings;
  if (char* block = GetEnvironmentStringsA()) {
    for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) env_strings.emplace_back(e);
    FreeEnvironmentStringsA(block);
  }
  for (const auto& extra : environment) {
    const std::string name = upper_name(extra);
    std::erase_if(env_strings, [&](const std::string& s) { return upper_name(s) == name; });
    env_strings.push_back(extra);
  }
  std::stable_sort(env_strings.begin(), env_strings.end(),
                   [](const std::string& a, const std::string& b) {
                     return upper_name(a) < upper_name(b);
                   });
  std::string env_block;
  for (const auto& s : env_strings) env_block.append(s).push_back('\0');
  env_block.push_back('\0');

  // Test programs are named without their extension, as on POSIX systems.
  std::string path = program;
  if (!std::filesystem::exists(path) && std::filesystem::exists(path + ".exe")) path += ".exe";
  std::string command_line;
  append_argument(command_line, path);
  for (const auto& a : arguments) append_argument(command_line, a);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // The standard output and error go to the files given, each inherited by the program.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto open_inherited = [&inherited](const std::string& file) {
    return CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE output = output_path.empty() ? INVALID_HANDLE_VALUE : open_inherited(output_path);
  HANDLE error_file = error_path.empty() ? INVALID_HANDLE_VALUE : open_inherited(error_path);
  const bool redirected = !output_path.empty() || !error_path.empty();
  if ((!output_path.empty() && output == INVALID_HANDLE_VALUE) ||
      (!error_path.empty() && error_file == INVALID_HANDLE_VALUE)) {
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (error_file != INVALID_HANDLE_VALUE) CloseHandle(error_file);
    return -1;
  }
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output != INVALID_HANDLE_VALUE ? output : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError =
        error_file != INVALID_HANDLE_VALUE ? error_file : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr,
                     redirected ? TRUE : FALSE, 0, env_block.data(), nullptr, &startup,
                     &process) != 0;
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (error_file != INVALID_HANDLE_VALUE) CloseHandle(error_file);
  if (!started) return -1;
  CloseHandle(process.hThread);
  DWORD status = 0;
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return ended ? static_cast<int>(status) : -1;
}

}  // namespace

}  // namespace talven::test

int setenv(const char* name, const char* value, int overwrite) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr || value == nullptr) {
    return -1;
  }
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  // The C runtime's copy (getenv) and the process's own (what started programs inherit).
  if (_putenv_s(name, value) != 0) return -1;
  return SetEnvironmentVariableA(name, value) ? 0 : -1;
}

int unsetenv(const char* name) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return -1;
  // An empty value removes the variable from the C runtime's copy.
  if (_putenv_s(name, "") != 0) return -1;
  if (SetEnvironmentVariableA(name, nullptr)) return 0;
  return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? 0 : -1;
}

#else

namespace {

int start_and_wait(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& output_path,
                   const std::string& error_path) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const auto& extra : environment) {
    auto name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_strings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
    env_strings.push_back(extra);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!error_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

}  // namespace talven::test

#endif

namespace talven::test {

int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment, const std::string& output_path) {
  return start_and_wait(program, arguments, environment, output_path, {});
}

ProgramResult run_program_keeping_errors(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment) {
  TempDir dir;
  const std::string error_path = dir.file("stderr");
  ProgramResult result;
  result.status = start_and_wait(program, arguments, environment, {}, error_path);
  result.standard_error = read_file(error_path);
  return result;
}

}  // namespace talven::test
