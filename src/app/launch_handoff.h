#pragma once

// A second launch on the same data folder hands what its command line names to the window
// already running and ends there; the running window opens it as the in-app Open does, and
// comes to the front.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellumark {

// The event that hands a later launch's path to the page (a JSON string, empty for none).
inline constexpr const char* kLaterLaunchEvent = "later-launch";

// Where the window of one data folder on one display listens for later launches: a socket in
// the user's runtime folder, named by the two.
std::filesystem::path launch_socket_path(const std::filesystem::path& data_folder);

// The launch path made absolute, as the running window will read it; empty for none.
std::string handed_launch_text(const std::optional<std::filesystem::path>& launch);

// True when a window of this user listening at `socket` took the launch.
bool hand_launch_to_running_window(const std::filesystem::path& socket, const std::string& text);

// Listens at `socket` on a thread of its own until destroyed; each launch of this user calls
// `on_launch` (on that thread) with what it handed over. Null when the socket cannot be made
// (another window listens there): launches then start windows of their own.
class LaunchListener {
 public:
  virtual ~LaunchListener() = default;
};
std::unique_ptr<LaunchListener> listen_for_launches(
    const std::filesystem::path& socket, std::function<void(const std::string&)> on_launch);

}  // namespace vellumark
