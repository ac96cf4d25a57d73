#pragma once

// The stand-in GitHub CLI (tests/support/stand_in_gh/stand_in_gh.cpp) for one test: a folder
// with its canned responses and its call log, and a "gh" in a bin folder of its own that a test
// puts on the tool search path (or configures as the gh path).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

// What the stand-in does for a matching call, built by chained setters.
struct GhResponse {
  std::string stdout_text;
  // This many "x" bytes after stdout_text, then stdout_suffix.
  std::uint64_t stdout_fill = 0;
  std::string stdout_suffix;
  std::string stderr_text;
  std::uint64_t stderr_fill = 0;
  int exit_code = 0;
  // Raised at itself after the output (the exit code is then never reached).
  int signal_number = 0;
  // Waits this long before any output.
  int delay_ms = 0;
  // A grandchild in gh's process group keeps both pipes open this long after gh exits.
  int hold_pipe_ms = 0;
  // False: the input is never read.
  bool read_stdin = true;
  // Answered this often, then the next matching response answers; none: always.
  std::optional<int> times;

  GhResponse& out(std::string text) { return stdout_text = std::move(text), *this; }
  GhResponse& out_fill(std::uint64_t count, std::string suffix = {}) {
    stdout_fill = count;
    stdout_suffix = std::move(suffix);
    return *this;
  }
  GhResponse& err(std::string text) { return stderr_text = std::move(text), *this; }
  GhResponse& err_fill(std::uint64_t count) { return stderr_fill = count, *this; }
  GhResponse& exit(int code) { return exit_code = code, *this; }
  GhResponse& killed_by(int signal) { return signal_number = signal, *this; }
  GhResponse& delay(int ms) { return delay_ms = ms, *this; }
  GhResponse& hold_pipes(int ms) { return hold_pipe_ms = ms, *this; }
  GhResponse& never_reads_input() { return read_stdin = false, *this; }
  GhResponse& only(int count) { return times = count, *this; }
};

// One logged call; `stdin_text` is none when the input was not a pipe (or was not read).
struct GhCall {
  std::vector<std::string> argv;
  std::optional<std::string> stdin_text;
  std::optional<std::string> gh_host;
};

class StandInGh {
 public:
  // Sets VELLUMARK_STAND_IN_GH for this process (its children inherit it) until destroyed.
  StandInGh();
  StandInGh(const StandInGh&) = delete;
  StandInGh& operator=(const StandInGh&) = delete;

  // The folder holding "gh", for the tool search path.
  std::filesystem::path bin() const { return folder_ / "bin"; }
  std::filesystem::path program() const { return bin() / "gh"; }
  const std::filesystem::path& folder() const { return folder_.path(); }

  // Answers a call with exactly these arguments; responses added earlier are tried first.
  void respond(const std::vector<std::string>& argv, const GhResponse& response);
  // Answers every call whose arguments begin with these.
  void respond_to_prefix(const std::vector<std::string>& prefix, const GhResponse& response);
  // Shorthand: exit 0 with this standard output.
  void respond_json(const std::vector<std::string>& argv, const std::string& json);
  void clear_responses();

  // The calls in the order they were made, without the version reads of the evidence store
  // ("--version" alone), unless asked for.
  std::vector<GhCall> calls(bool with_version_reads = false) const;
  // Just the argument lists of calls().
  std::vector<std::vector<std::string>> argvs() const;
  void clear_calls();
  // The argument lists of the calls that wrote all their output.
  std::vector<std::vector<std::string>> finished() const;

 private:
  void add(const char* match_key, const std::vector<std::string>& argv, const GhResponse& response);
  // Writes a response's output to a file of its own in the folder; its name. The list of
  // responses stays small, so neither adding a response nor a call parses every page a test
  // answers with.
  std::string write_body(const std::string& bytes);
  TempDir folder_;
  int bodies_written_ = 0;
  ScopedVariable folder_variable_;
};

}  // namespace vellumark::testing
