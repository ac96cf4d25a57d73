/*
 * Lists the git index and compares two such listings to tell which paths changed between them and
 * what they held before. A caller takes one listing before a git run and one after it. The
 * comparison walks both in path order, fetches the old contents it needs in a single batch, and
 * builds one snapshot for each changed path.
 */
#include "working_tree/actions/index_changes.h"

#include <string_view>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_diff_names.h"
#include "git_command/verbs/git_output_records.h"
#include "history_actions/index_snapshot.h"

namespace vellumark {
namespace {

AppError unsupported() { return AppError::git_failed(std::string(kUnsupportedIndexSnapshot)); }

}  // namespace

Result<IndexListing> list_index(const std::filesystem::path& repository) {
  GitOutput listed = VM_TRY(run_git_checked(staged_entries_run(repository, {})));
  IndexListing listing;
  // The text is put in its lasting place before it is parsed, since the entries point into it and
  // must stay valid when the listing is moved or copied.
  listing.bytes = std::make_shared<const std::string>(std::move(listed.stdout_bytes));
  auto entries = parse_index_entries(*listing.bytes);
  if (!entries) return std::unexpected(unsupported());
  for (const IndexEntry& entry : *entries) {
    // A conflicted path has up to three entries, one after another, so comparing with the last
    // path kept is enough to list it once.
    if (entry.stage == '0') {
      listing.entries.push_back(entry);
    } else if (listing.conflicted.empty() || listing.conflicted.back() != entry.path) {
      listing.conflicted.emplace_back(entry.path);
    }
  }
  return listing;
}

Result<std::unordered_set<std::string>> paths_unlike_head(const std::filesystem::path& repository) {
  GitOutput listed = VM_TRY(run_git_checked(staged_paths_run(repository)));
  std::unordered_set<std::string> paths;
  for (std::string_view path : nul_records(listed.stdout_bytes)) paths.emplace(path);
  return paths;
}

Result<std::vector<WorkingTreeSnapshot>> index_entries_before(
    const std::filesystem::path& repository, const IndexListing& before, const IndexListing& after,
    const std::unordered_set<std::string>* unlike_head) {
  // Both lists are sorted by path: one walk finds every path whose entry differs, with its
  // entry before (none for a path that is new).
  std::vector<std::pair<std::string_view, const IndexEntry*>> changed;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.entries.size() || j < after.entries.size()) {
    const IndexEntry* old_entry = i < before.entries.size() ? &before.entries[i] : nullptr;
    const IndexEntry* new_entry = j < after.entries.size() ? &after.entries[j] : nullptr;
    // The smaller path is missing from the other list. With a, b before and b, c after: a is
    // recorded with its old entry, b is compared, and c is recorded with none.
    if (new_entry == nullptr || (old_entry != nullptr && old_entry->path < new_entry->path)) {
      changed.emplace_back(old_entry->path, old_entry);
      ++i;
    } else if (old_entry == nullptr || new_entry->path < old_entry->path) {
      changed.emplace_back(new_entry->path, nullptr);
      ++j;
    } else {
      // A change of mode alone counts too, as when a file becomes executable.
      if (old_entry->mode != new_entry->mode || old_entry->object_id != new_entry->object_id) {
        changed.emplace_back(old_entry->path, old_entry);
      }
      ++i;
      ++j;
    }
  }

  // Both loops below use this one test, so the contents line up with the paths that asked for
  // them. Mode 160000 is a submodule, whose id names a commit of another repository and no blob
  // here.
  auto content_read = [&](std::string_view path, const IndexEntry* entry) {
    return entry != nullptr && entry->mode != "160000" &&
           (unlike_head == nullptr || unlike_head->contains(std::string(path)));
  };
  std::vector<std::string_view> ids;
  for (const auto& [path, entry] : changed) {
    if (content_read(path, entry)) ids.push_back(entry->object_id);
  }
  std::vector<std::string_view> contents;
  GitOutput fetched;
  if (!ids.empty()) {
    std::string input;
    // Two paths with the same object each ask for it, which keeps one content per path.
    for (std::string_view id : ids) input.append(id).push_back('\n');
    fetched = VM_TRY(run_git_checked(blob_batch_run(repository, input)));
    auto blobs = parse_batch_blobs(fetched.stdout_bytes, ids);
    if (!blobs) return std::unexpected(unsupported());
    contents = std::move(*blobs);
  }

  std::vector<WorkingTreeSnapshot> captured;
  captured.reserve(changed.size());
  std::size_t next = 0;
  for (const auto& [path, entry] : changed) {
    // Left as it is for a path with no entry before, which marks it as absent then.
    SideState state;
    if (entry != nullptr && content_read(path, entry)) {
      // "next" moves on only for paths whose content was fetched; advancing it elsewhere would
      // give later paths the wrong content.
      state = file_snapshot(std::string(contents[next++]), std::string(entry->mode),
                            std::string(entry->object_id));
    } else if (entry != nullptr && entry->mode == "160000") {
      state = file_snapshot(std::string(), std::string(entry->mode), std::string(entry->object_id));
    } else if (entry != nullptr) {
      // HEAD's object, which the history keeps: its id alone, as the entries after an action.
      state = FileSnapshot{nullptr, std::string(entry->mode), std::string(entry->object_id)};
    }
    captured.push_back({std::string(path), std::nullopt, std::move(state)});
  }
  return captured;
}

}  // namespace vellumark
