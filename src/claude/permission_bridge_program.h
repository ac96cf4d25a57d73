#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark::claude {

// The permission server's program as permission_server_program() gives it, or the reason the
// running executable could not be found.
std::expected<std::filesystem::path, std::string> locate_permission_server_program();

}  // namespace vellumark::claude
