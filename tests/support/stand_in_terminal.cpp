#include "support/stand_in_terminal.h"

#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/build_paths.h"

namespace vellumark::testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kLogVariable = "STAND_IN_TERMINAL_LOG";

}  // namespace

RecordingTerminal::RecordingTerminal() : log_variable_(kLogVariable, log_file().string()) {
  fs::create_directories(bin());
  fs::create_symlink(build_folder() / "tests" / "stand-in-terminal", program());
}

std::vector<std::pair<std::string, std::string>> RecordingTerminal::environment() const {
  return {{kLogVariable, log_file().string()}};
}

std::vector<TerminalCall> RecordingTerminal::calls() const {
  std::vector<TerminalCall> found;
  std::string text = read_file(log_file());
  std::size_t start = 0;
  // A last line without its line feed is left for a later read.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    Json call = Json::parse(text.substr(start, end - start), nullptr, false);
    if (call.is_discarded()) continue;
    found.push_back(
        {call.value("argv", std::vector<std::string>{}), call.value("cwd", std::string())});
  }
  return found;
}

std::vector<TerminalCall> RecordingTerminal::wait_for_calls(std::size_t count,
                                                            std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<TerminalCall> found = calls();
    // The log is read before the time is checked, so even a zero limit reads once. On timeout the
    // result holds fewer than `count` calls, so callers must check its size.
    if (found.size() >= count || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vellumark::testing
