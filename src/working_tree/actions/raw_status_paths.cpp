/*
 * Turns shown paths back into git's bytes through a map from each lossy UTF-8 form to the raw
 * names behind it. Status records and ignored files both feed the map, since a selected path may
 * come from either listing. When no path holds U+FFFD the input returns untouched, duplicates
 * included; otherwise input order is kept and repeated results are dropped.
 */
#include "working_tree/actions/raw_status_paths.h"

#include <map>
#include <set>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_ls_files.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_status.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Each path and each folder above it, by its shown form, where the two differ.
void add_shown(std::map<std::string, std::set<std::string>>& shown, std::string_view raw) {
  while (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  // For "a/b/c" the ends found are 1, 3 and npos, which record "a", "a/b" and the whole path.
  for (std::size_t end = 0; end != std::string_view::npos;) {
    end = raw.find('/', end + 1);
    std::string_view part = raw.substr(0, end);
    std::string form = text::to_utf8_lossy(part);
    if (form != part) shown[form].emplace(part);
  }
}

}  // namespace

bool shows_invalid_bytes(const std::string& path) {
  return path.find(kReplacement) != std::string::npos;
}

Result<std::vector<std::string>> raw_status_paths(const std::filesystem::path& repository,
                                                  std::vector<std::string> paths) {
  bool any = false;
  for (const std::string& path : paths) any = any || shows_invalid_bytes(path);
  if (!any) return paths;
  std::map<std::string, std::set<std::string>> shown;
  GitOutput status = VM_TRY(run_git_checked(status_run(repository, StatusFormat::V2)));
  for (const StatusRecord& record : VM_TRY(parse_status_v2(status.stdout_bytes))) {
    add_shown(shown, record.path);
  }
  GitOutput ignored = VM_TRY(run_git_checked(ignored_files_run(repository, true)));
  for (std::string_view record : nul_records(ignored.stdout_bytes)) add_shown(shown, record);
  std::vector<std::string> raw;
  std::set<std::string> taken;
  for (std::string& path : paths) {
    // A path missing from the map passes through unchanged, so a later git run still gets the name
    // as it was given.
    auto found = shows_invalid_bytes(path) ? shown.find(path) : shown.end();
    if (found == shown.end()) {
      if (taken.insert(path).second) raw.push_back(std::move(path));
      continue;
    }
    for (const std::string& bytes : found->second) {
      if (taken.insert(bytes).second) raw.push_back(bytes);
    }
  }
  return raw;
}

}  // namespace vellumark
