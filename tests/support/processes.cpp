/*
 * Finds and watches processes through /proc, where a process counts as gone once its folder has
 * disappeared or its state is Z. The waiting functions test the processes before they look at the
 * clock, so a limit of zero still gets one full check. The search by environment matches inherited
 * entries, so it does not depend on who the parent is.
 */
#include "support/processes.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace vellumark::testing {
namespace {

bool is_zombie(const std::filesystem::path& process) {
  std::string stat = read_file(process / "stat");
  // The command name stands in parentheses and may itself hold ')' or spaces, so the last ')' is
  // the one that ends it: in "7 (a) b) S 1" the state S is two characters after that. Text too
  // short to hold a state counts as a zombie.
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

bool holds_entry(const std::string& environment, const std::string& entry) {
  std::size_t at = 0;
  while (at < environment.size()) {
    std::size_t end = environment.find('\0', at);
    if (end == std::string::npos) end = environment.size();
    // Compares the whole entry, so "HOME=/tmp/x" does not match "HOME=/tmp/xy".
    if (environment.compare(at, end - at, entry) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool process_alive(pid_t pid) {
  std::filesystem::path process = "/proc/" + std::to_string(pid);
  return std::filesystem::exists(process) && !is_zombie(process);
}

bool processes_end(const std::vector<pid_t>& pids, std::chrono::milliseconds limit) {
  auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (std::ranges::none_of(pids, process_alive)) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<ProcessEntry> processes_with_environment(const std::string& entry) {
  std::vector<ProcessEntry> found;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::string id = process.path().filename();
    // Process folders have names of digits alone; skipping the others, such as /proc/self, also
    // lets stol parse the name below.
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    if (!holds_entry(read_file(process.path() / "environ"), entry)) continue;
    if (is_zombie(process.path())) continue;
    std::string name = read_file(process.path() / "comm");
    // The kernel ends comm with a line feed, which would keep the name from equalling one in a
    // caller's list.
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found.push_back({static_cast<pid_t>(std::stol(id)), name});
  }
  return found;
}

std::vector<ProcessEntry> survivors_with_environment(const std::string& entry,
                                                     const std::vector<std::string>& names,
                                                     std::chrono::milliseconds limit) {
  auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<ProcessEntry> left = processes_with_environment(entry);
    if (!names.empty()) {
      std::erase_if(left, [&](const ProcessEntry& process) {
        return std::ranges::find(names, process.name) == names.end();
      });
    }
    if (left.empty() || std::chrono::steady_clock::now() >= give_up) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string describe(const std::vector<ProcessEntry>& processes) {
  std::string text;
  for (const ProcessEntry& process : processes) {
    if (!text.empty()) text += ", ";
    text += std::to_string(process.pid) + " " + process.name;
  }
  return text;
}

}  // namespace vellumark::testing
