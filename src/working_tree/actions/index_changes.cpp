#include "working_tree/actions/index_changes.h"

#include <string_view>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_ls_files.h"
#include "history_actions/index_snapshot.h"

namespace vellumark {
namespace {

AppError unsupported() { return AppError::git_failed(std::string(kUnsupportedIndexSnapshot)); }

}  // namespace

Result<IndexListing> list_index(const std::filesystem::path& repository) {
  GitOutput listed = VM_TRY(run_git_checked(staged_entries_run(repository, {})));
  auto entries = parse_index_entries(listed.stdout_bytes);
  if (!entries) return std::unexpected(unsupported());
  IndexListing listing;
  for (const IndexEntry& entry : *entries) {
    if (entry.stage == '0') {
      listing.entries.emplace(std::string(entry.path),
                              std::pair(std::string(entry.mode), std::string(entry.object_id)));
    } else if (listing.conflicted.empty() || listing.conflicted.back() != entry.path) {
      listing.conflicted.emplace_back(entry.path);
    }
  }
  return listing;
}

Result<std::vector<WorkingTreeSnapshot>> index_entries_before(
    const std::filesystem::path& repository, const IndexListing& before,
    const IndexListing& after) {
  std::vector<std::string> changed;
  for (const auto& [path, entry] : before.entries) {
    auto now = after.entries.find(path);
    if (now == after.entries.end() || now->second != entry) changed.push_back(path);
  }
  for (const auto& [path, entry] : after.entries) {
    if (!before.entries.contains(path)) changed.push_back(path);
  }

  std::vector<std::string_view> ids;
  for (const std::string& path : changed) {
    auto found = before.entries.find(path);
    if (found != before.entries.end() && found->second.first != "160000") {
      ids.push_back(found->second.second);
    }
  }
  std::vector<std::string_view> contents;
  GitOutput fetched;
  if (!ids.empty()) {
    std::string input;
    for (std::string_view id : ids) input.append(id).push_back('\n');
    fetched = VM_TRY(run_git_checked(batch_run(repository, input)));
    auto blobs = parse_batch_blobs(fetched.stdout_bytes, ids);
    if (!blobs) return std::unexpected(unsupported());
    contents = std::move(*blobs);
  }

  std::vector<WorkingTreeSnapshot> captured;
  captured.reserve(changed.size());
  std::size_t next = 0;
  for (std::string& path : changed) {
    auto found = before.entries.find(path);
    SideState state;
    if (found != before.entries.end()) {
      const auto& [mode, id] = found->second;
      std::string content = mode == "160000" ? std::string() : std::string(contents[next++]);
      state = file_snapshot(std::move(content), mode, id);
    }
    captured.push_back({std::move(path), std::nullopt, std::move(state)});
  }
  return captured;
}

}  // namespace vellumark
