#include "platform/child_groups.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_guard.h"
#include "platform/child_process.h"
#include "platform/session_processes.h"

namespace vellumark::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A slot holds 0 when free, kReserved while its child is being started, else the group id.
constexpr pid_t kReserved = -1;
// The most a SIGKILLed group is waited for; a member can only be stuck in the kernel.
constexpr std::chrono::milliseconds kKilledWait{1000};

static_assert(std::atomic<pid_t>::is_always_lock_free, "the slots are shared with another process");

// The table and its guard, made on first use. A fork without exec (a test's child) starts
// over with a table and guard of its own: the copy it inherits is its parent's.
enum : int { kNoTable, kMakingTable, kTableMade };
std::atomic<int> table_state{kNoTable};
std::atomic<pid_t>* table_slots = nullptr;
int table_error = 0;
// Open for the life of the process; its end of file is the guard's cue.
int guard_pipe = -1;
// Which table an entry's slot number belongs to.
std::atomic<unsigned> table_generation{0};

std::atomic<bool> closing{false};
std::atomic<std::size_t> next_slot{0};

void end_at_exit() { end_child_groups(kProcessTreeKillGrace); }

// Async-signal-safe: runs in the child of a fork.
void forget_table_in_fork_child() {
  if (guard_pipe >= 0) ::close(guard_pipe);
  guard_pipe = -1;
  table_slots = nullptr;
  table_generation.fetch_add(1);
  closing.store(false);
  table_state.store(kNoTable);
}

void make_table() {
  void* memory = ::mmap(nullptr, kChildGroupCapacity * sizeof(std::atomic<pid_t>),
                        PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    table_error = errno;
    return;
  }
  // Anonymous shared memory starts zeroed: every slot free.
  table_slots = static_cast<std::atomic<pid_t>*>(memory);
  // Without a guard the program still ends its children itself; only an outright kill
  // leaves them behind.
  guard_pipe = start_child_guard(table_slots, kChildGroupCapacity, kProcessTreeKillGrace);
  static bool hooked = [] {
    ::pthread_atfork(nullptr, nullptr, forget_table_in_fork_child);
    std::atexit(end_at_exit);
    return true;
  }();
  (void)hooked;
}

std::atomic<pid_t>* slots() {
  int state = table_state.load(std::memory_order_acquire);
  if (state == kTableMade) return table_slots;
  state = kNoTable;
  if (table_state.compare_exchange_strong(state, kMakingTable)) {
    make_table();
    table_state.store(kTableMade, std::memory_order_release);
    return table_slots;
  }
  while (table_state.load(std::memory_order_acquire) != kTableMade) std::this_thread::yield();
  return table_slots;
}

// The slots holding a group, or a start under way when `reserved` is true.
std::vector<std::size_t> taken_slots(std::atomic<pid_t>* table, bool reserved) {
  std::vector<std::size_t> taken;
  if (table == nullptr) return taken;
  for (std::size_t i = 0; i < kChildGroupCapacity; ++i) {
    pid_t value = table[i].load();
    if (reserved ? value == kReserved : value > 0) taken.push_back(i);
  }
  return taken;
}

// The leader has ended (or was reaped by its owner already).
bool leader_ended(pid_t leader) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid == leader;
}

// The groups that still have a running (not yet zombie) process. Members other than the
// leader are not our children, so the process table is the only place to ask.
std::vector<pid_t> groups_still_running(std::vector<pid_t> groups) {
  std::erase_if(groups, [](pid_t group) { return ::kill(-group, 0) != 0; });
  if (groups.empty()) return groups;
  std::vector<pid_t> running;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::string id = process.path().filename();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(process.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    std::size_t close = stat.rfind(')');
    char state = 0;
    long parent = 0;
    long group = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %ld %ld", &state, &parent, &group) != 3 ||
        state == 'Z' || state == 'X') {
      continue;
    }
    if (std::ranges::find(groups, group) != groups.end() &&
        std::ranges::find(running, group) == running.end()) {
      running.push_back(static_cast<pid_t>(group));
    }
  }
  return running;
}

}  // namespace

void ChildGroupEntry::started(pid_t group) {
  if (slot_ >= 0 && generation_ == table_generation.load()) table_slots[slot_].store(group);
}

void ChildGroupEntry::started_session(pid_t session) {
  if (slot_ >= 0 && generation_ == table_generation.load()) {
    table_slots[slot_].store(session | kSessionMark);
  }
}

void ChildGroupEntry::release() {
  long slot = std::exchange(slot_, -1);
  if (slot >= 0 && generation_ == table_generation.load()) table_slots[slot].store(0);
}

std::expected<ChildGroupEntry, int> admit_child_group() {
  std::atomic<pid_t>* table = slots();
  if (table == nullptr) return std::unexpected(table_error);
  std::size_t start = next_slot.fetch_add(1) % kChildGroupCapacity;
  for (std::size_t step = 0; step < kChildGroupCapacity; ++step) {
    std::size_t slot = (start + step) % kChildGroupCapacity;
    pid_t free = 0;
    if (!table[slot].compare_exchange_strong(free, kReserved)) continue;
    ChildGroupEntry entry(static_cast<long>(slot), table_generation.load());
    // Reserved before the check: end_child_groups either sees the reservation and waits for
    // it, or this sees that the program is closing.
    if (closing.load()) return std::unexpected(ECANCELED);
    return entry;
  }
  return std::unexpected(EAGAIN);
}

void prepare_child_groups() { slots(); }

void end_child_groups(std::chrono::milliseconds grace) {
  closing.store(true);
  std::atomic<pid_t>* table = slots();
  if (table == nullptr) return;
  Clock::time_point give_up = Clock::now() + grace;
  while (!taken_slots(table, true).empty() && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::vector<pid_t> groups;
  std::vector<pid_t> sessions;
  for (std::size_t slot : taken_slots(table, false)) {
    pid_t group = table[slot].load();
    if (group & kSessionMark) {
      sessions.push_back(group & ~kSessionMark);
    } else if (group > 1) {
      // Never 1: kill(-1) would reach every process there is.
      groups.push_back(group);
    }
  }
  // A terminal's shell leaves on a hang-up (it ignores SIGTERM) and passes it to its jobs.
  for (pid_t session : sessions) signal_session(session, SIGHUP);
  for (pid_t session : sessions) signal_session(session, SIGTERM);
  for (pid_t group : groups) ::kill(-group, SIGTERM);
  std::vector<pid_t> running = groups;
  while (!running.empty() && Clock::now() < give_up) {
    std::erase_if(running, leader_ended);
    if (!running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  while (Clock::now() < give_up && std::ranges::any_of(sessions, [](pid_t session) {
           return signal_session(session, 0) > 0;
         })) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // What is left of each tree, the members that outlived their leader included.
  for (pid_t group : groups) ::kill(-group, SIGKILL);
  for (pid_t session : sessions) signal_session(session, SIGKILL);
  // A killed process is gone within moments; the program ends only after that.
  Clock::time_point killed_by = Clock::now() + kKilledWait;
  for (;;) {
    groups = groups_still_running(std::move(groups));
    std::erase_if(sessions, [](pid_t session) { return signal_session(session, 0) == 0; });
    if ((groups.empty() && sessions.empty()) || Clock::now() >= killed_by) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::size_t live_child_groups() { return taken_slots(slots(), false).size(); }

}  // namespace vellumark::platform
