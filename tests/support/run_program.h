#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::testing {

struct ProgramResult {
  int exit_status = -1;  // -1 when the program was killed by a signal
  std::string out;
  std::string err;
};

struct ProgramOptions {
  // Variables to set (a value) or remove (nullopt) in the child's environment.
  std::map<std::string, std::optional<std::string>> environment;
};

// A program started beside the test: its standard output is read with read_line, its input
// and error are the null device. Killed and reaped when the object goes, unless waited for.
class StartedProgram {
 public:
  explicit StartedProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of its output without the line feed; what is left at its end.
  std::string read_line();
  // Blocks until it has ended; its wait status.
  int wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Runs a program to its end with the given arguments (argv[0] is the program path).
ProgramResult run_program(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// A program of this build, by its path below the build folder ("tools/vellumark-call").
std::string built_program(const std::string& relative_path);

}  // namespace vellumark::testing
