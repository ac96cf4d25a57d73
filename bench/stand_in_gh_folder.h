#pragma once

// The tests' stand-in gh for a benchmark: a temp folder with it as "gh" on the tool search path,
// answering from canned responses in the stand-in's responses.json form, and the floor every gh
// benchmark measures against: one stand-in start with its output read and thrown away.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "git_command/tool_search_path.h"
#include "platform/child_run.h"

namespace vellumark::bench {

class StandInGhFolder {
 public:
  // `stand_in` is the built stand-in program (stand_in_gh_program() of built_programs.h).
  StandInGhFolder(const std::string& stand_in, const std::string& responses_json)
      : StandInGhFolder(stand_in, [&](std::ostream& out) { out << responses_json; }) {}
  // Responses too large to hold at once, written piece by piece, so the benchmark's peak
  // resident memory is not that of its own canned answers.
  StandInGhFolder(const std::string& stand_in,
                  const std::function<void(std::ostream&)>& write_responses) {
    char pattern[] = "/tmp/vellumark-gh-bench-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_symlink(stand_in, root_ / "bin" / "gh");
    std::ofstream responses(root_ / "responses.json");
    write_responses(responses);
    ::setenv("VELLUMARK_STAND_IN_GH", root_.c_str(), 1);
    std::string search_path = (root_ / "bin").string() + ":/usr/bin:/bin";
    replace_tool_path_discovery([search_path] { return search_path; });
  }
  ~StandInGhFolder() { std::filesystem::remove_all(root_); }
  StandInGhFolder(const StandInGhFolder&) = delete;
  StandInGhFolder& operator=(const StandInGhFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::string gh() const { return (root_ / "bin" / "gh").string(); }

  // `gh` with the arguments, its output read from the pipe and dropped, as `gh … > /dev/null`
  // through a pipe would.
  void run_discarding_output(const std::vector<std::string>& arguments) const {
    platform::ChildCommand command(gh());
    command.args(arguments);
    platform::ChildStdoutSink discard{nullptr, [](std::string_view) { return true; }};
    platform::ChildRunOptions options;
    options.stdout_sink = &discard;
    if (!platform::run_child(command, options)) std::abort();
  }

 private:
  std::filesystem::path root_;
};

}  // namespace vellumark::bench
