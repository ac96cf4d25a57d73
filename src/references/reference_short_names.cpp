#include "references/reference_short_names.h"

#include <array>
#include <system_error>
#include <unordered_map>

#include "errors/try.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 3> kNamespaces = {"refs/heads/", "refs/tags/",
                                                         "refs/remotes/"};

std::string_view part_after_namespace(std::string_view full_name) {
  for (std::string_view prefix : kNamespaces)
    if (full_name.starts_with(prefix)) return full_name.substr(prefix.size());
  return {};
}

bool add_folder_entries(const std::filesystem::path& folder,
                        std::unordered_set<std::string>& entries) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    entries.insert(it->path().filename().string());
  return !error;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end > 0) lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

bool ShortNameCollisions::may_collide(std::string_view full_name, std::string_view part) const {
  if (unknown_ || part.empty()) return true;
  // git's rules, "%s", "refs/%s", "refs/tags/%s", "refs/heads/%s", "refs/remotes/%s" and
  // "refs/remotes/%s/HEAD": any of them naming something other than the reference itself makes
  // git try a longer name. A file is looked at by the first part of its path.
  if (folder_entries_.contains(std::string(part.substr(0, part.find('/'))))) return true;
  const std::string name(part);
  for (const std::string& read : {"refs/" + name, "refs/tags/" + name, "refs/heads/" + name,
                                  "refs/remotes/" + name, "refs/remotes/" + name + "/HEAD"})
    if (read != full_name && references_.contains(read)) return true;
  return false;
}

Result<ShortNameCollisions> read_short_name_collisions(const std::filesystem::path& repository) {
  std::string listed =
      VM_TRY(run_git_trimmed_stdout(for_each_ref_run(repository, "--format=%(refname)", {})));
  std::unordered_set<std::string> references;
  for (std::string_view line : lines_of(listed)) references.emplace(line);
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return ShortNameCollisions::unknown();
  std::unordered_set<std::string> entries;
  if (!add_folder_entries(location->git_directory, entries) ||
      !add_folder_entries(location->common_directory, entries))
    return ShortNameCollisions::unknown();
  return ShortNameCollisions(std::move(references), std::move(entries));
}

Result<std::vector<std::string>> short_reference_names(const std::filesystem::path& repository,
                                                       const ShortNameCollisions& collisions,
                                                       std::span<const std::string> full_names) {
  std::vector<std::string> names;
  names.reserve(full_names.size());
  std::vector<std::string> asked;
  for (const std::string& full_name : full_names) {
    std::string_view part = part_after_namespace(full_name);
    names.emplace_back(part);
    if (collisions.may_collide(full_name, part)) asked.push_back(full_name);
  }
  if (asked.empty()) return names;
  std::string output = VM_TRY(run_git_trimmed_stdout(
      named_refs_run(repository, "--format=%(refname)%00%(refname:short)", asked)));
  std::unordered_map<std::string_view, std::string_view> told;
  for (std::string_view line : lines_of(output)) {
    const std::size_t nul = line.find('\0');
    if (nul != std::string_view::npos) told.emplace(line.substr(0, nul), line.substr(nul + 1));
  }
  for (std::size_t i = 0; i < full_names.size(); ++i)
    if (auto found = told.find(full_names[i]); found != told.end())
      names[i] = std::string(found->second);
  return names;
}

}  // namespace vellumark
