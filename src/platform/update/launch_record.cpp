/*
 * Holds one process-wide record of how the program was launched and can run the program again from
 * it. The record is filled on first use under a lock and not written again, so a reference handed
 * out stays valid. A restart after an update depends on the record having been filled before the
 * switch.
 */
#include "platform/update/launch_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/running_program.h"

namespace vellumark::platform::update {
namespace {

std::optional<LaunchRecord>& slot() {
  static std::optional<LaunchRecord> record;
  return record;
}

std::mutex& slot_lock() {
  static std::mutex lock;
  return lock;
}

LaunchRecord read_launch() {
  LaunchRecord record;
  record.executable = running_program_path().value_or(std::filesystem::path());
  std::ifstream input("/proc/self/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  // A NUL ends an argument, so "app", NUL, NUL gives "app" and an empty argument, which is kept.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    record.arguments.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return record;
}

}  // namespace

void remember_launch() {
  std::lock_guard lock(slot_lock());
  if (!slot()) slot() = read_launch();
}

const LaunchRecord& launch_record() {
  remember_launch();
  return *slot();
}

std::string exec_recorded_launch() {
  const LaunchRecord& record = launch_record();
  if (record.executable.empty()) return "the program's path was not known at start";
  std::vector<std::string> arguments = record.arguments;
  // With no readable command line, the path stands in as argv[0].
  if (arguments.empty()) arguments.push_back(record.executable.string());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // These pointers lead into the local copy, which must not change before execv.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(record.executable.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace vellumark::platform::update
