// The cost of starting one child through platform::Child (session of its own, pidfd, the
// child-group table the guard shares) against a bare posix_spawn with the same attributes, on
// /bin/true so that the start itself dominates. Run: build-*/bench/child_spawn_bench.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "platform/child_command.h"
#include "platform/child_groups.h"
#include "platform/child_process.h"

extern char** environ;

namespace {

void BM_BareSpawnTrue(benchmark::State& state) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, program, &actions, &attr, argv, environ) != 0) std::abort();
    int status;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
}

void BM_ChildSpawnTrue(benchmark::State& state) {
  vellumark::platform::ChildCommand command("/bin/true");
  command.stdout_to(vellumark::platform::ChildOutput::Null)
      .stderr_to(vellumark::platform::ChildOutput::Null);
  for (auto _ : state) {
    auto child = vellumark::platform::Child::spawn(command);
    if (!child || !child->wait()) std::abort();
  }
}

// What the table adds to every start and reap, alone (without a group id: a made-up one would
// be signalled if the benchmark died right then).
void BM_ChildGroupEntry(benchmark::State& state) {
  for (auto _ : state) {
    auto entry = vellumark::platform::admit_child_group();
    if (!entry) std::abort();
    entry->release();
  }
}

BENCHMARK(BM_ChildGroupEntry);
BENCHMARK(BM_BareSpawnTrue)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ChildSpawnTrue)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
