#include "agent_sessions/empty_agent_origin.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vellumark::agent_sessions {

std::expected<std::string, std::string> prepare_empty_agent_origin_work(
    const std::expected<std::filesystem::path, std::string>& app_data_dir) {
  if (!app_data_dir) return std::unexpected(app_data_dir.error());
  std::filesystem::path origin = *app_data_dir / "empty-agent-origin";
  std::error_code error;
  std::filesystem::create_directories(*app_data_dir, error);
  if (error) return std::unexpected(error.message());
  // The folder itself is made by mkdir, so that a file in its place reads as the file it is
  // ("File exists"), not as a folder that could not be entered.
  if (::mkdir(origin.c_str(), 0777) != 0) {
    int made = errno;
    struct stat status {};
    if (made != EEXIST || ::stat(origin.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      return std::unexpected(std::string(std::strerror(made)));
    }
  }
  return origin.string();
}

}  // namespace vellumark::agent_sessions
