/*
 * Works out short reference names and asks git only for those that might collide. First all full
 * names and the top entries of the repository's folders are read into a ShortNameCollisions; then
 * each name is cut after its namespace and tested against them. The collisions are a picture of
 * one moment and can serve many calls, so names created later are not seen until they are read
 * again.
 */
#include "references/reference_short_names.h"

#include <array>
#include <system_error>
#include <unordered_map>

#include "errors/try.h"
#include "git_command/verbs/git_for_each_ref.h"
#include "references/reference_git_reader.h"
#include "repository/inspect_repository.h"
#include "repository/repository_stamp.h"

namespace vellumark {
namespace {

constexpr std::array<std::string_view, 3> kNamespaces = {"refs/heads/", "refs/tags/",
                                                         "refs/remotes/"};

std::string_view part_after_namespace(std::string_view full_name) {
  for (std::string_view prefix : kNamespaces)
    if (full_name.starts_with(prefix)) return full_name.substr(prefix.size());
  // A name outside the three namespaces gives an empty part, which may_collide treats as a
  // possible collision, so git is asked for it.
  return {};
}

// Reads one level only and reports trouble through the error code instead of throwing. On false
// the set may be partly filled and must not be relied on.
bool add_folder_entries(const std::filesystem::path& folder,
                        std::unordered_set<std::string>& entries) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    entries.insert(it->path().filename().string());
  return !error;
}

}  // namespace

bool ShortNameCollisions::may_collide(std::string_view full_name, std::string_view part) const {
  if (unknown_ || part.empty()) return true;
  // git's rules, "%s", "refs/%s", "refs/tags/%s", "refs/heads/%s", "refs/remotes/%s" and
  // "refs/remotes/%s/HEAD": any of them naming something other than the reference itself makes
  // git try a longer name. A file is looked at by the first part of its path.
  if (folder_entries_.contains(std::string(part.substr(0, part.find('/'))))) return true;
  // With "refs/heads/v1" and "refs/tags/v1" both present, the branch's part "v1" also reads as the
  // tag, so git is asked and may answer "heads/v1". The reference's own full name is skipped, or
  // every name would collide with itself.
  const std::string name(part);
  for (const std::string& read : {"refs/" + name, "refs/tags/" + name, "refs/heads/" + name,
                                  "refs/remotes/" + name, "refs/remotes/" + name + "/HEAD"})
    if (read != full_name && references_.contains(read)) return true;
  return false;
}

Result<ShortNameCollisions> read_short_name_collisions(const std::filesystem::path& repository) {
  std::string listed = VM_TRY(
      run_git_trimmed_stdout(for_each_ref_run(repository, reference_line_format({"refname"}), {})));
  auto records = split_reference_records(listed, 1);
  if (!records) return std::unexpected(AppError::git_failed("unexpected reference output"));
  std::unordered_set<std::string> references;
  // The fields are views into the listed text, so each name is copied into the set.
  for (const std::vector<std::string_view>& fields : *records) references.emplace(fields[0]);
  std::optional<RepositoryLocation> location = locate_repository(repository);
  if (!location) return ShortNameCollisions::unknown();
  std::unordered_set<std::string> entries;
  // Both folders must be read in full: a missed entry could hide a collision, so any failure falls
  // back to asking git for every name.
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
    // The cut name goes in at once, which keeps the result in the order of full_names; git's
    // answers replace some of them below.
    names.emplace_back(part);
    if (collisions.may_collide(full_name, part)) asked.push_back(full_name);
  }
  if (asked.empty()) return names;
  std::string output = VM_TRY(run_git_trimmed_stdout(
      named_refs_run(repository, reference_line_format({"refname", "refname:short"}), asked)));
  auto records = split_reference_records(output, 2);
  if (!records) return std::unexpected(AppError::git_failed("unexpected reference output"));
  // The map holds views into `output`, which must stay alive and unchanged until the loop below is
  // done.
  std::unordered_map<std::string_view, std::string_view> told;
  for (const std::vector<std::string_view>& fields : *records) told.emplace(fields[0], fields[1]);
  // Answers are matched by full name, not by position, since git need not keep the order asked. A
  // name git returned no line for keeps its cut part.
  for (std::size_t i = 0; i < full_names.size(); ++i)
    if (auto found = told.find(full_names[i]); found != told.end())
      names[i] = std::string(found->second);
  return names;
}

}  // namespace vellumark
