/*
 * Names, composes and writes the configuration file from which Claude Code starts the permission
 * server. The port and the session id travel as arguments, the token only in the server's
 * environment.
 */
#include "claude/permission_bridge_config.h"

#include <fcntl.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "errors/os_error.h"
#include "platform/descriptor_io.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark::claude {

// The id ab12 gives vellumark-claude-permission-ab12.json. The id is not checked here, so it must
// already be fit for a file name.
std::string permission_bridge_config_name(std::string_view session_id) {
  return "vellumark-claude-permission-" + std::string(session_id) + ".json";
}

std::expected<std::string, std::string> permission_bridge_config_text(
    const std::filesystem::path& program, std::uint16_t port, std::string_view session_id,
    std::string_view token) {
  const std::string& command = program.native();
  // dump() throws on a string that is not UTF-8, so the path is checked before it goes into the
  // JSON.
  if (!text::is_valid_utf8(command)) {
    return std::unexpected(
        "failed to locate Vellumark permission bridge: its path is not valid UTF-8");
  }
  // nlohmann::json keeps object members sorted by name, byte by byte.
  nlohmann::json server = {
      {"args", {"--claude-permission-prompt", std::to_string(port), std::string(session_id)}},
      {"command", command},
      {"env", {{"VELLUMARK_PERMISSION_TOKEN", std::string(token)}}},
      {"type", "stdio"},
  };
  nlohmann::json config = {{"mcpServers", {{std::string(kPermissionServerName), server}}}};
  return config.dump();
}

std::expected<std::filesystem::path, std::string> write_permission_bridge_config(
    const std::filesystem::path& folder, std::string_view name, std::string_view text) {
  std::filesystem::path file = folder / name;
  // O_EXCL makes an existing name an error, so the 0600 mode always belongs to a file created
  // here.
  platform::UniqueFd fd(
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) {
    return std::unexpected("failed to create Claude permission bridge config: " +
                           os_error_text(errno));
  }
  auto written = platform::write_descriptor(fd.get(), text);
  // release() gives up ownership so that the descriptor is closed once, and close() is checked
  // because it can report a late write error.
  int closed = ::close(fd.release());
  if (!written || closed != 0) {
    // The write's error comes first; errno counts only when close() was the step that failed.
    int error = !written ? written.error() : errno;
    return std::unexpected("failed to write Claude permission bridge config: " +
                           os_error_text(error));
  }
  return file;
}

}  // namespace vellumark::claude
