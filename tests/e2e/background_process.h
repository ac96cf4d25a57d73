#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellumark::e2e {

using Environment = std::map<std::string, std::optional<std::string>>;

// A program the tests run beside themselves (Xvfb, the WebDriver service). It has a process
// group of its own, dies with the test process, writes its output to a log file, and is ended
// with its whole group when this object goes.
class BackgroundProcess {
 public:
  // `display_fd`: when given, the write end of a pipe that the child receives as fd 3.
  BackgroundProcess(const std::vector<std::string>& argv, const Environment& environment,
                    const std::filesystem::path& log, int display_fd = -1);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();

 private:
  pid_t pid_ = -1;
};

// The process environment with the changes applied (nullopt removes a variable).
std::vector<std::string> environment_with(const Environment& changes);

}  // namespace vellumark::e2e
