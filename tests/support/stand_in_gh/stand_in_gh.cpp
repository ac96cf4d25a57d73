// A GitHub CLI for tests: answers from canned responses and logs every call.
//
// The folder named by VELLUMARK_STAND_IN_GH holds "responses.json", an array of entries
//   {"argv": [...]} or {"argv_prefix": [...]}, optionally "times" (answered that often, then
//   skipped), and what to do: "stdout" (or "stdout_file", a file in the folder holding it),
//   "stdout_fill" (that many "x" after it), "stdout_suffix", "stderr" (or "stderr_file"),
//   "stderr_fill", "exit", "signal" (raised after the output),
//   "delay_ms" (before the output), "hold_pipe_ms" (a grandchild keeps the pipes open that long
//   after gh exits), "read_stdin" (false: never reads its input).
// The first entry that matches answers. Every call appends one JSON line to "calls.jsonl":
//   {"argv": [...], "stdin": text or null, "gh_host": text or null}.
// Once the output is all written, the arguments go to "finished.jsonl" (one JSON array a line).
// Without a matching entry, "--version" prints a version line; anything else fails.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string read_all(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return bytes;
    }
  }
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(141);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void write_fill(int fd, std::uint64_t count) {
  const std::string block(65536, 'x');
  while (count > 0) {
    std::size_t now = count < block.size() ? static_cast<std::size_t>(count) : block.size();
    write_all(fd, std::string_view(block).substr(0, now));
    count -= now;
  }
}

Json text_or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Bytes that are not UTF-8 cannot go into the log as they are.
std::string loggable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      text += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    }
  }
  return text;
}

void log_call(const fs::path& folder, const std::vector<std::string>& argv,
              const std::optional<std::string>& input) {
  Json line;
  line["argv"] = Json::array();
  for (const std::string& arg : argv) line["argv"].push_back(loggable(arg));
  line["stdin"] = input ? Json(loggable(*input)) : Json(nullptr);
  const char* host = std::getenv("GH_HOST");
  line["gh_host"] = text_or_null(host ? std::optional<std::string>(host) : std::nullopt);
  std::string text = line.dump() + "\n";
  int fd =
      ::open((folder / "calls.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, text);
  ::close(fd);
}

bool matches(const Json& entry, const std::vector<std::string>& argv) {
  auto listed = [&](const char* key) -> std::optional<std::vector<std::string>> {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    return it->get<std::vector<std::string>>();
  };
  if (auto exact = listed("argv")) return *exact == argv;
  if (auto prefix = listed("argv_prefix")) {
    return prefix->size() <= argv.size() &&
           std::equal(prefix->begin(), prefix->end(), argv.begin());
  }
  return false;
}

// The first matching entry that still has uses left; its use is counted under a lock, so
// calls running side by side consume "times" once each.
std::optional<Json> choose_response(const fs::path& folder, const std::vector<std::string>& argv) {
  fs::path file = folder / "responses.json";
  int lock = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock < 0) return std::nullopt;
  ::flock(lock, LOCK_EX);
  std::ifstream in(file);
  Json entries = Json::parse(in, nullptr, false);
  std::optional<Json> chosen;
  if (entries.is_array()) {
    for (std::size_t index = 0; index < entries.size() && !chosen; ++index) {
      const Json& entry = entries[index];
      if (!matches(entry, argv)) continue;
      if (auto times = entry.find("times"); times != entry.end()) {
        fs::path used_file = folder / ("used-" + std::to_string(index));
        long used = 0;
        if (std::ifstream used_in(used_file); used_in) used_in >> used;
        if (used >= times->get<long>()) continue;
        std::ofstream(used_file) << used + 1;
      }
      chosen = entry;
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return chosen;
}

std::string member_text(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The member's text, else the bytes of the file in `folder` that "<key>_file" names.
std::string text_or_file(const fs::path& folder, const Json& entry, const std::string& key) {
  if (entry.contains(key)) return member_text(entry, key.c_str());
  const std::string name = member_text(entry, (key + "_file").c_str());
  if (name.empty()) return {};
  std::ifstream in(folder / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::uint64_t member_number(const Json& entry, const char* key) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

// Marks that the whole output was written: a gh cut off by a closed pipe never gets here.
void note_finished(const fs::path& folder, const std::vector<std::string>& argv) {
  Json line = Json::array();
  for (const std::string& arg : argv) line.push_back(loggable(arg));
  std::string text = line.dump() + "\n";
  int fd =
      ::open((folder / "finished.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  write_all(fd, text);
  ::close(fd);
}

int answer(const fs::path& folder, const std::vector<std::string>& argv, const Json& entry) {
  if (auto delay = member_number(entry, "delay_ms")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  write_all(1, text_or_file(folder, entry, "stdout"));
  write_fill(1, member_number(entry, "stdout_fill"));
  write_all(1, member_text(entry, "stdout_suffix"));
  write_all(2, text_or_file(folder, entry, "stderr"));
  write_fill(2, member_number(entry, "stderr_fill"));
  note_finished(folder, argv);
  if (auto hold = member_number(entry, "hold_pipe_ms")) {
    // Stays in gh's process group with both pipes open after gh is gone.
    if (::fork() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(hold));
      std::_Exit(0);
    }
  }
  if (auto signal_number = member_number(entry, "signal")) {
    ::signal(static_cast<int>(signal_number), SIG_DFL);
    ::kill(::getpid(), static_cast<int>(signal_number));
    std::this_thread::sleep_for(std::chrono::seconds(5));
  }
  return static_cast<int>(member_number(entry, "exit"));
}

}  // namespace

namespace {

int stand_in(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* folder_text = std::getenv("VELLUMARK_STAND_IN_GH");
  if (folder_text == nullptr || *folder_text == '\0') {
    std::cerr << "stand-in gh: VELLUMARK_STAND_IN_GH is not set\n";
    return 2;
  }
  fs::path folder(folder_text);
  std::optional<Json> entry = choose_response(folder, arguments);
  bool reads_input = !entry || !entry->contains("read_stdin") || (*entry)["read_stdin"] != false;
  std::optional<std::string> input;
  // Only a pipe is read: a test run with a terminal or the null device as input has none.
  struct stat status {};
  if (reads_input && ::fstat(0, &status) == 0 && S_ISFIFO(status.st_mode)) input = read_all(0);
  log_call(folder, arguments, input);
  if (entry) return answer(folder, arguments, *entry);
  if (arguments == std::vector<std::string>{"--version"}) {
    std::cout << "gh version 2.63.0 (2024-11-27)\n";
    return 0;
  }
  std::cerr << "stand-in gh: no canned response for:";
  for (const std::string& arg : arguments) std::cerr << " [" << arg << "]";
  std::cerr << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return stand_in(argc, argv);
  } catch (const std::exception& failure) {
    std::cerr << "stand-in gh: " << failure.what() << "\n";
    return 2;
  }
}
