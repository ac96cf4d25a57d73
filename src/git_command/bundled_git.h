#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "git_command/tool_search_path.h"

namespace vellumark {

// The target this build checks bundles for.
inline constexpr std::string_view kBundledGitTarget = "linux-x64";

// A usable Git distribution from the resource folder. Paths are the root joined with the
// layout's relative texts.
struct BundledGit {
  std::string git_executable;
  std::string root;
  std::string exec_path;
  std::string template_dir;
  std::vector<std::string> bin_folders;

  bool operator==(const BundledGit&) const = default;
};

// What start-up found. NotResolved: the lookup never ran in this process (the helper modes).
// NoBundle: there is no bundle folder, so git comes from the settings or the tool search
// path. Failed: a bundle is present but unusable; `message` says why.
struct BundleState {
  enum class Status { NotResolved, NoBundle, Usable, Failed };
  Status status = Status::NotResolved;
  std::optional<BundledGit> git;
  std::string message;
};

// Finds and checks the Git that ships in the resource folder (or the folder that
// VELLUMARK_BUNDLED_GIT_DIR names) and keeps the outcome for the git locator; the first call
// of the process wins. Advances the tool configuration generation. Never stops start-up.
void resolve_bundled_git(const std::filesystem::path& resource_dir);

// The outcome kept by resolve_bundled_git.
BundleState bundled_git_info();

// The check itself, without keeping anything.
BundleState inspect_bundled_git(const std::filesystem::path& resource_dir,
                                const EnvironmentLookup& environment);

// The root joined with the relative text, when that names a component of the wanted kind
// inside the root; otherwise the message of the missing or invalid component.
std::expected<std::string, std::string> check_bundled_git_component(std::string_view root,
                                                                    std::string_view relative,
                                                                    bool expect_folder);

// Turns an extended-length Windows path ("\\?\C:\x", "\\?\UNC\server\share") back into one
// that Git accepts; other paths stay as they are.
std::expected<std::string, std::string> strip_verbatim_path_prefix(std::string_view path);

// The artifact pin of a target in the manifest built into the program.
std::optional<std::string> bundled_git_manifest_pin(std::string_view target);

}  // namespace vellumark
