// talven-bench-measure: runs a command and reports its wall-clock time and peak resident memory.
//
//   talven-bench-measure REPORT COMMAND [ARGUMENTS...]
//
// Writes one line "SECONDS MAX_RSS_KB STATUS" to the file REPORT (the command's own output is
// left alone) and exits with the command's exit status (128 + n when it was killed by signal n,
// 127 when it could not be started).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: talven-bench-measure REPORT COMMAND [ARGUMENTS...]\n", stderr);
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ);
  int status = 127;
  rusage usage{};
  if (spawned != 0) {
    std::fprintf(stderr, "talven-bench-measure: cannot start %s: %s\n", argv[2],
                 std::strerror(spawned));
  } else {
    int wait_status = 0;
    while (wait4(pid, &wait_status, 0, &usage) < 0) {
      if (errno != EINTR) {
        std::perror("talven-bench-measure: wait4");
        return 127;
      }
    }
    if (WIFEXITED(wait_status)) status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) status = 128 + WTERMSIG(wait_status);
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::FILE* report = std::fopen(argv[1], "w");
  if (report == nullptr) {
    std::fprintf(stderr, "talven-bench-measure: cannot create %s\n", argv[1]);
    return status == 0 ? 1 : status;
  }
  std::fprintf(report, "%.6f %ld %d\n", seconds, usage.ru_maxrss, status);
  std::fclose(report);
  return status;
}
