// A desktop terminal for tests, installed as "x-terminal-emulator": it appends one JSON line
// {"argv": [...], "cwd": "..."} (the arguments after its own path and the folder it started in)
// to the file named by STAND_IN_TERMINAL_LOG, or to "terminal-calls.jsonl" beside the folder it
// was started from, and exits at once with 0. It runs nothing it was given.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

bool append_line(const fs::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write a record, so a test reading the file meanwhile sees whole lines.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
  return bytes.empty();
}

int record(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::error_code no_folder;
  nlohmann::json call = {{"argv", arguments}, {"cwd", fs::current_path(no_folder).string()}};
  const char* named = std::getenv("STAND_IN_TERMINAL_LOG");
  fs::path log = named != nullptr && *named != '\0'
                     ? fs::path(named)
                     : fs::path(argv[0]).parent_path().parent_path() / "terminal-calls.jsonl";
  std::string line = call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  return append_line(log, line) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return record(argc, argv);
  } catch (const std::exception&) {
    return 2;
  }
}
