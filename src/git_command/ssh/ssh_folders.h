#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace vellumark {

// The user's SSH folder: ".ssh" in HOME, or in the home folder of the user's account entry when
// HOME is not set; "Your home directory is unavailable" without either. It need not exist.
std::expected<std::filesystem::path, std::string> ssh_directory_path();

// The application's key folder inside an SSH folder, and its private key there.
std::filesystem::path app_ssh_key_folder(const std::filesystem::path& ssh_directory);
std::filesystem::path app_ssh_key_path(const std::filesystem::path& ssh_directory);

// True when two paths name the same file as text, component by component.
bool same_path_text(const std::filesystem::path& left, const std::filesystem::path& right);

}  // namespace vellumark
