#include "agent_sessions/empty_agent_origin.h"

#include <system_error>

namespace vellumark::agent_sessions {

std::expected<std::string, std::string> prepare_empty_agent_origin_work(
    const std::expected<std::filesystem::path, std::string>& app_data_dir) {
  if (!app_data_dir) return std::unexpected(app_data_dir.error());
  std::filesystem::path origin = *app_data_dir / "empty-agent-origin";
  std::error_code error;
  std::filesystem::create_directories(origin, error);
  if (error) return std::unexpected(error.message());
  return origin.string();
}

}  // namespace vellumark::agent_sessions
