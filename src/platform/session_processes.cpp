/*
 * Walks "/proc" with raw getdents64 calls, reads the stat file of each numeric entry for its
 * session and state, and signals the members that have not yet died. Paths and numbers are built
 * by hand in stack buffers, which keeps the code free of allocation and stdio.
 */
#include "platform/session_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vellumark::platform {
namespace {

// "pid (name) state ppid pgrp session ...": the name may hold anything but ends at the last ')'.
bool read_session_of(const char* pid_text, pid_t* session, char* state) {
  char path[64] = "/proc/";
  std::size_t at = 6;
  // The 6 bytes held back are for "/stat" and its terminator, so the path fits however long the
  // name is.
  for (const char* c = pid_text; *c != '\0' && at < sizeof(path) - 6; ++c) path[at++] = *c;
  const char* suffix = "/stat";
  for (const char* c = suffix; *c != '\0'; ++c) path[at++] = *c;
  path[at] = '\0';
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
  ::close(fd);
  if (n <= 0) return false;
  buffer[n] = '\0';
  char* close = nullptr;
  for (char* c = buffer; *c != '\0'; ++c) {
    // In "42 (a) b) S 1 42 40 ..." the last ')' stands before " S", so the state is 'S' and three
    // fields further on the session is 40.
    if (*c == ')') close = c;
  }
  if (close == nullptr || close[1] != ' ') return false;
  char* field = close + 2;
  *state = *field;
  // Skip state, ppid and pgrp to the session.
  for (int skip = 0; skip < 3; ++skip) {
    while (*field != ' ' && *field != '\0') ++field;
    if (*field == '\0') return false;
    ++field;
  }
  long value = 0;
  if (*field < '0' || *field > '9') return false;
  while (*field >= '0' && *field <= '9') value = value * 10 + (*field++ - '0');
  *session = static_cast<pid_t>(value);
  return true;
}

// The record that getdents64 writes. Records vary in size with the name, so d_reclen is the only
// way to the next one.
struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace

std::size_t signal_session(pid_t session, int signal_number) {
  // Never 0 or 1: those are the kernel's and init's.
  if (session <= 1) return 0;
  int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  std::size_t found = 0;
  alignas(LinuxDirent64) char entries[8192];
  for (;;) {
    long n = ::syscall(SYS_getdents64, dir, entries, sizeof(entries));
    if (n <= 0) break;
    for (long offset = 0; offset < n;) {
      auto* entry = reinterpret_cast<LinuxDirent64*>(entries + offset);
      // Advanced before the filters below, so that each `continue` goes on to the next record.
      offset += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] < '0' || name[0] > '9') continue;
      pid_t member_session = 0;
      char state = 0;
      if (!read_session_of(name, &member_session, &state) || member_session != session) continue;
      if (state == 'Z' || state == 'X') continue;
      long pid = 0;
      for (const char* c = name; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      // Counted whatever kill returns, so signal number 0 counts the members without sending
      // anything.
      ++found;
      ::kill(static_cast<pid_t>(pid), signal_number);
    }
  }
  ::close(dir);
  return found;
}

}  // namespace vellumark::platform
