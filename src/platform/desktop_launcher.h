#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace vellumark::platform {

// Hands a URL, or an absolute file path (as a file URI), to the program the desktop associates
// with it, through GIO's default-application launcher. Does not wait for that program.
std::expected<void, std::string> launch_default_application(std::string_view path_or_url);

// Asks the desktop's file manager (org.freedesktop.FileManager1 on the session bus) to show the
// item selected in its folder, waiting at most `deadline` for its answer. A failure (no file
// manager on the bus, no answer in time) is the bus's text.
std::expected<void, std::string> show_item_in_file_manager(const std::string& path,
                                                           std::chrono::milliseconds deadline);

}  // namespace vellumark::platform
