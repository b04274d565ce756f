// Runs a command with this program's standard streams and writes the peak
// resident memory of that command, in KiB, as the last line of standard
// error: the maximum resident set size that the kernel keeps for a child and
// wait4 returns (what GNU time's %M prints), with nothing to install.
// Usage: build/ci/bench/peak_memory COMMAND [ARGUMENT...]
// Its exit status is the command's (128 plus the signal's number when a
// signal ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_memory COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    std::perror("peak_memory: fork");
    return 1;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("peak_memory: wait4");
    return 1;
  }
  std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
