#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "platform/window_shell.h"

namespace vellumark {

struct IdeApplication {
  std::string name;
  std::string path;
  // The configured command that names this program, when there is one.
  std::optional<std::vector<std::string>> aliases;
};

// The IDEs installed here: the known programs on the tool search path and in /opt (four
// folder levels down), one entry per program file however many ways lead to it, ordered by
// path. The configured command, when it resolves to exactly one of them, is added to its
// aliases as it was sent.
std::vector<IdeApplication> list_installed_ide_applications(
    const std::optional<std::string>& configured, const std::filesystem::path& scan_root = "/opt");

// The program and arguments that open a file in the IDE: for the Visual Studio Code family,
// the working tree, "--goto" and "<file>:<line>:1" (the bare file without a line or with 0);
// for any other, the working tree and the file.
std::vector<std::string> ide_file_arguments(const std::string& ide, const std::string& worktree,
                                            const std::string& file,
                                            std::optional<std::uint32_t> line);

Result<void> open_repository_in_ide(const std::string& repository, const std::string& ide);

// A file of the working tree in the IDE, or with the desktop's program when no IDE is set.
Result<void> open_worktree_file_in_ide(const platform::AppHandle& app,
                                       const std::string& repository, const std::string& relative,
                                       std::optional<std::uint32_t> line,
                                       const std::optional<std::string>& ide);

}  // namespace vellumark
