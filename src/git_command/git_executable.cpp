/*
 * Decides which git binary to run and remembers the answer. A path from the settings is checked on
 * each call and bypasses the cache. Otherwise cached_git_executable reuses the located path while
 * the configuration generation is unchanged and the file still exists, and repeats the lookup
 * under the cache lock when either fails.
 */
#include "git_command/git_executable.h"

#include <sys/stat.h>

#include <mutex>
#include <optional>

#include "configuration/tool_config.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

struct LocatedGitCache {
  // Guards value, which pairs a configuration generation with the path located under it.
  std::mutex lock;
  std::optional<std::pair<std::uint64_t, std::string>> value;
};

LocatedGitCache& located_git_cache() {
  static LocatedGitCache cell;
  return cell;
}

}  // namespace

bool names_existing_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::expected<std::string, std::string> locate_git_executable_in(
    const EnvironmentLookup& environment, const BundleState& bundle, std::string_view search_path) {
  if (std::optional<std::string> named = environment("VELLUMARK_GIT")) {
    // A wrong VELLUMARK_GIT is an error, not a reason to try the bundle or PATH.
    if (names_existing_file(*named)) return *named;
    return std::unexpected("VELLUMARK_GIT does not point to an executable file: " +
                           text::to_utf8_lossy(*named));
  }
  switch (bundle.status) {
    case BundleState::Status::Usable:
      return bundle.git->git_executable;
    case BundleState::Status::Failed:
      return std::unexpected(bundle.message);
    case BundleState::Status::NoBundle:
    case BundleState::Status::NotResolved:
      break;
  }
  if (auto found = find_executable_on_path("git", search_path)) return *found;
  return std::unexpected("could not find git on PATH");
}

std::expected<std::string, std::string> locate_git_executable() {
  return locate_git_executable_in(process_environment_lookup(), bundled_git_info(),
                                  tool_search_path());
}

std::expected<std::string, std::string> cached_git_executable() {
  LocatedGitCache& cell = located_git_cache();
  for (;;) {
    // Held through the lookup, so simultaneous callers wait for one search instead of each
    // starting their own; the next round of the loop takes it anew.
    std::lock_guard guard(cell.lock);
    std::uint64_t before = tool_configuration_generation();
    if (cell.value && cell.value->first == before && names_existing_file(cell.value->second)) {
      return cell.value->second;
    }
    auto located = locate_git_executable();
    // If the generation was 4 before the lookup and is 5 now, the path may rest on outdated
    // settings, so it is dropped and the lookup repeats. This has to come before the store.
    if (tool_configuration_generation() != before) continue;
    if (located) cell.value.emplace(before, *located);
    return located;
  }
}

std::expected<std::string, std::string> configured_git_executable() {
  if (std::optional<std::string> configured = configured_git_path()) {
    if (names_existing_file(*configured)) return *configured;
    return std::unexpected("Configured Git executable is unavailable");
  }
  return cached_git_executable();
}

}  // namespace vellumark
