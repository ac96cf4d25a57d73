#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

// What one helper-mode run ended with: the process's exit status after its stderr text.
struct HelperModeExit {
  int status = 0;
  std::string stderr_text;
};

// The helper modes that Git or an agent start this executable in. Only the first argument
// (after the program path) decides, by exact byte comparison; anything else, including an
// argument that is not UTF-8, starts the application (nullopt).
std::optional<HelperModeExit> run_helper_mode(const std::vector<std::string>& args);

// run_helper_mode for main's arguments, its text written to standard error: the status to exit
// with, or nullopt when the application is to start.
std::optional<int> run_helper_mode_of_main(int argc, char** argv);

// The permission server's port: decimal 0..65535 with at most one leading "+".
std::optional<unsigned> parse_bridge_port(std::string_view text);

}  // namespace vellumark
