// RunMeasured.cpp — runs one command and writes its wall time, CPU time, peak memory and the bytes
// it had written to storage (block output, 512 bytes a block) to a file.
// A small launcher, so the figures are the command's own and not those of a large parent process
// whose memory a forked child would otherwise start out with.
//
//   bench_run_measured RESULTFILE COMMAND [ARG...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RESULTFILE COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  const auto Start = std::chrono::steady_clock::now();
  const pid_t Pid = fork();
  if (Pid < 0) return 1;
  if (Pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  if (wait4(Pid, &Status, 0, &Usage) != Pid) return 1;
  const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const double Cpu = Usage.ru_utime.tv_sec + Usage.ru_utime.tv_usec / 1e6 + Usage.ru_stime.tv_sec +
                     Usage.ru_stime.tv_usec / 1e6;
  FILE* F = std::fopen(argv[1], "w");
  if (!F) return 1;
  std::fprintf(F, "%.4f %.4f %ld %lld\n", Wall, Cpu, Usage.ru_maxrss, (long long)Usage.ru_oublock * 512);
  std::fclose(F);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
}
