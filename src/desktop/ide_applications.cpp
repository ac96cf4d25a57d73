/*
 * Finds installed IDEs and starts one on a repository or on one of its files. Discovery looks for
 * known program names on the search path, then in a folder tree, and merges the results by
 * canonical file. Opening first inspects the repository for its worktree, which a bare repository
 * lacks, then builds the arguments and starts the program detached. A file opened without a chosen
 * IDE goes to the desktop's default program instead.
 */
#include "desktop/ide_applications.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "desktop/desktop_failure.h"
#include "desktop/desktop_opening.h"
#include "desktop/worktree_paths.h"
#include "errors/try.h"
#include "git_command/tool_search_path.h"
#include "platform/child_process.h"
#include "repository/inspect_repository.h"
#include "text/ascii_case.h"
#include "text/unicode_space.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark {
namespace fs = std::filesystem;
namespace {

// Program file names (lower case) and the IDE each one starts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> kKnownPrograms = {{
    {"code", "Visual Studio Code"},
    {"code-insiders", "Visual Studio Code - Insiders"},
    {"codium", "VSCodium"},
    {"cursor", "Cursor"},
    {"idea", "IntelliJ IDEA"},
    {"idea.sh", "IntelliJ IDEA"},
    {"pycharm", "PyCharm"},
    {"pycharm.sh", "PyCharm"},
    {"webstorm", "WebStorm"},
    {"webstorm.sh", "WebStorm"},
    {"rider", "Rider"},
    {"rider.sh", "Rider"},
    {"clion", "CLion"},
    {"clion.sh", "CLion"},
    {"goland", "GoLand"},
    {"goland.sh", "GoLand"},
    {"phpstorm", "PhpStorm"},
    {"phpstorm.sh", "PhpStorm"},
    {"rubymine", "RubyMine"},
    {"rubymine.sh", "RubyMine"},
    {"studio", "Android Studio"},
    {"studio.sh", "Android Studio"},
    {"subl", "Sublime Text"},
    {"zed", "Zed"},
    {"zeditor", "Zed"},
}};

// Compared in lower case with the last part of the IDE's path; these take the --goto form in
// ide_file_arguments.
constexpr std::array<std::string_view, 6> kCodeFamily = {"code",
                                                         "code.exe",
                                                         "code.cmd",
                                                         "code-insiders",
                                                         "visual studio code.app",
                                                         "visual studio code - insiders.app"};

// The scan root is depth 0, so a program in root/a/b/c/d is found, while root/a/b/c/d/e is not
// read.
constexpr int kDeepestScan = 4;

// The whole file name must match, apart from letter case: "Code" is known, "code.bak" is not.
std::optional<std::string_view> known_name(const fs::path& program) {
  std::string file = text::ascii_lowercase(program.filename().string());
  for (auto [name, display] : kKnownPrograms) {
    if (file == name) return display;
  }
  return std::nullopt;
}

// Candidates by their canonical file, so two ways to one program give one entry.
using Candidates = std::map<std::string, IdeApplication>;

void add_candidate(Candidates& found, std::string_view name, const fs::path& path) {
  if (!is_executable_file(path.string())) return;
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) return;
  // The first way found to a program wins, and later ones to the same file are dropped. The key is
  // the canonical file, but the entry keeps the path as found: /usr/bin/code stays the shown path
  // even when it links elsewhere.
  found.try_emplace(canonical.string(),
                    IdeApplication{std::string(name), path.string(), std::nullopt});
}

// Folders that cannot be opened are skipped, so one unreadable folder does not end the search.
void scan_folder(Candidates& found, const fs::path& folder, int depth) {
  if (depth > kDeepestScan) return;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    std::error_code entry_error;
    // This test follows links, so linked folders are walked as well; the depth limit is what ends
    // a link that leads back up.
    if (entry.is_directory(entry_error)) {
      scan_folder(found, entry.path(), depth + 1);
    } else if (auto name = known_name(entry.path())) {
      add_candidate(found, *name, entry.path());
    }
  }
}

using desktop::failed;
using desktop::not_started;

// Starts the IDE on its own, not waited for and not ended with the application.
Result<void> start_ide(std::string_view ide, const std::vector<std::string>& arguments,
                       std::string_view failure) {
  auto program = resolve_tool_executable(ide, "");
  // No system call has failed at this point, so the text for a missing file is supplied by hand to
  // read like the launch failure below.
  if (!program) return std::unexpected(not_started(std::string(failure) + std::strerror(ENOENT)));
  platform::ChildCommand command(*program);
  command.args(arguments)
      .stdin_from(platform::ChildInput::Null)
      .stdout_to(platform::ChildOutput::Inherit)
      .stderr_to(platform::ChildOutput::Inherit);
  // Success means that the program was launched, not that it managed to open its arguments.
  if (auto started = platform::start_detached(command); !started) {
    return std::unexpected(not_started(std::string(failure) + std::strerror(started.error())));
  }
  return {};
}

}  // namespace

// The configured command does not add an entry; it can only mark one that the search has found.
std::vector<IdeApplication> list_installed_ide_applications(
    const std::optional<std::string>& configured, const fs::path& scan_root) {
  Candidates found;
  std::string search_path = tool_search_path();
  // The search path comes before the folder scan, so its path is the one kept when both lead to
  // the same program.
  for (auto [name, display] : kKnownPrograms) {
    if (auto path = find_executable_on_path(name, search_path)) {
      add_candidate(found, display, *path);
    }
  }
  scan_folder(found, scan_root, 0);
  // The map is ordered by canonical file and cannot be rearranged, so its entries are copied out
  // to be sorted by the path the user sees.
  std::vector<std::pair<std::string, IdeApplication>> listed(found.begin(), found.end());
  std::ranges::sort(listed, [](const auto& left, const auto& right) {
    return left.second.path < right.second.path;
  });
  // The configured command is matched by its canonical file. If "code" resolves to the same file
  // as a listed /usr/bin/code, that entry gets "code" as its alias. Keys are unique, so at most
  // one entry matches.
  if (configured && !trim_unicode_space(*configured).empty()) {
    if (auto resolved = resolve_tool_executable(*configured, "")) {
      std::error_code error;
      fs::path canonical = fs::canonical(*resolved, error);
      for (auto& [key, application] : listed) {
        if (!error && key == canonical.string()) application.aliases = {{*configured}};
      }
    }
  }
  std::vector<IdeApplication> applications;
  applications.reserve(listed.size());
  for (auto& [key, application] : listed) applications.push_back(std::move(application));
  return applications;
}

std::vector<std::string> ide_file_arguments(const std::string& ide, const std::string& worktree,
                                            const std::string& file,
                                            std::optional<std::uint32_t> line) {
  std::string last = text::ascii_lowercase(fs::path(ide).filename().string());
  if (std::ranges::find(kCodeFamily, last) != kCodeFamily.end()) {
    std::string target = line && *line != 0 ? file + ":" + std::to_string(*line) + ":1" : file;
    return {worktree, "--goto", target};
  }
  return {worktree, file};
}

Result<void> open_repository_in_ide(const std::string& repository, const std::string& ide) {
  std::string_view trimmed = trim_unicode_space(ide);
  // Checked before the repository is inspected, so a missing setting is reported without that
  // work.
  if (trimmed.empty()) {
    return std::unexpected(AppError::refused("configure an IDE command or application path first"));
  }
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("bare repositories cannot be opened in an IDE"));
  }
  return start_ide(trimmed, {*snapshot.worktree_path}, "could not open IDE: ");
}

// The file is resolved before the IDE is considered, so a path that is refused starts nothing,
// whichever way it would be opened.
Result<void> open_worktree_file_in_ide(const platform::AppHandle& app,
                                       const std::string& repository, const std::string& relative,
                                       std::optional<std::uint32_t> line,
                                       const std::optional<std::string>& ide) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(repository));
  if (!snapshot.worktree_path) {
    return std::unexpected(AppError::refused("files cannot be opened from a bare repository"));
  }
  fs::path file = VM_TRY(require_checkout_file(*snapshot.worktree_path, relative));
  std::string_view trimmed = ide ? trim_unicode_space(*ide) : std::string_view();
  // Without an IDE the line number has no use, and a file that would run as a program is revealed
  // rather than opened.
  if (trimmed.empty()) return open_with_default_program(app, file);
  return start_ide(
      trimmed,
      ide_file_arguments(std::string(trimmed), *snapshot.worktree_path, file.string(), line),
      "could not open editor: ");
}

}  // namespace vellumark
