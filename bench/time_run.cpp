// fdp_time_run TIMEOUT_SECONDS COMMAND [ARGS...]: runs the command with its standard output
// discarded and prints "STATUS MICROSECONDS PEAK_KB". Timing from here, rather than through
// shell wrappers, keeps the wrappers' own start-up out of millisecond measurements. STATUS is the
// command's exit status, 124 when it ran out of time, 128 + N when signal N ended it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

volatile sig_atomic_t timedOut = 0;
volatile pid_t running = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: fdp_time_run TIMEOUT_SECONDS COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  const double limit = std::atof(argv[1]);
  const auto start = std::chrono::steady_clock::now();
  // fork rather than posix_spawn: a child that borrows this process's memory until exec would
  // report this process's pages in its peak.
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  if (child < 0) return 2;
  int status = 0;
  rusage usage{};
  // A blocking wait returns the moment the child ends; the timer only interrupts a run too long.
  running = child;
  struct sigaction onAlarm {};
  onAlarm.sa_handler = [](int) {
    timedOut = 1;
    kill(running, SIGKILL);
  };
  sigaction(SIGALRM, &onAlarm, nullptr);
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(limit);
  timer.it_value.tv_usec =
      static_cast<suseconds_t>((limit - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_REAL, &timer, nullptr);
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  int code = 0;
  if (timedOut) {
    code = 124;
  } else if (WIFEXITED(status)) {
    code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    code = 128 + WTERMSIG(status);
  }
  std::printf("%d %lld %ld\n", code, static_cast<long long>(elapsed.count()), usage.ru_maxrss);
  return 0;
}
