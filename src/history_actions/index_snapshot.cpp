/*
 * Reads the index in at most two git runs: a listing that gives mode, id and stage, then one batch
 * for the contents. The listing is filtered down to the asked paths, and entries that need no
 * content go straight into the map, while the others wait in lists for the batch. Output that
 * cannot be parsed is recorded as missing support and fails the whole capture, so no partial map
 * is returned.
 */
#include "history_actions/index_snapshot.h"

#include <unordered_set>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_ls_files.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

// Up to this many paths go to git as pathspecs; more list the whole index, which git reads
// whole anyway, rather than a command line of unbounded length.
constexpr std::size_t kMostPathspecs = 1'000;

AppError unsupported() { return AppError::git_failed(std::string(kUnsupportedIndexSnapshot)); }

// What a snapshot showed of the batched index reads, for the compatibility report.
void record_batch_evidence(bool supported) {
  record_git_capability("git_index_snapshot_batch", supported ? "supported" : "unsupported",
                        supported ? "Index entries and their blobs were read in one batch."
                                  : "Git's index listing or blob batch could not be read.");
}

}  // namespace

Result<IndexSnapshot> capture_index_snapshot(const std::filesystem::path& repository,
                                             std::span<const std::string> paths,
                                             bool with_content) {
  IndexSnapshot snapshot;
  // Needed before the listing: without pathspecs git would list the whole index.
  if (paths.empty()) return snapshot;
  std::span<const std::string> pathspecs =
      paths.size() <= kMostPathspecs ? paths : std::span<const std::string>();
  GitOutput listed = VM_TRY(run_git_checked(staged_entries_run(repository, pathspecs)));
  auto entries = parse_index_entries(listed.stdout_bytes);
  if (!entries) {
    record_batch_evidence(false);
    return std::unexpected(unsupported());
  }

  // Git may list more than was asked: above the limit it lists everything, and a pathspec "src"
  // also matches "src/a.cpp". The exact comparison removes the surplus.
  std::unordered_set<std::string_view> selected(paths.begin(), paths.end());
  // The three lists run in parallel, one position for each entry. They borrow from the parsed
  // listing, which must stay alive and unchanged until the last loop has copied them.
  std::vector<std::string_view> fetch_ids;
  std::vector<std::string_view> fetch_paths;
  std::vector<std::string_view> fetch_modes;
  for (const IndexEntry& entry : *entries) {
    if (entry.stage != '0' || !selected.contains(entry.path)) continue;
    if (!with_content) {
      snapshot.insert_or_assign(
          std::string(entry.path),
          FileSnapshot{nullptr, std::string(entry.mode), std::string(entry.object_id)});
      continue;
    }
    // This mode marks a gitlink. Its id names a commit of the submodule, not a blob, so it must
    // stay out of the blob batch.
    if (entry.mode == "160000") {
      snapshot.insert_or_assign(
          std::string(entry.path),
          file_snapshot("", std::string(entry.mode), std::string(entry.object_id)));
      continue;
    }
    fetch_ids.push_back(entry.object_id);
    fetch_paths.push_back(entry.path);
    fetch_modes.push_back(entry.mode);
  }
  if (fetch_ids.empty()) return snapshot;

  // One batch for every blob: the count of git runs never grows with the paths.
  std::string input;
  for (std::string_view id : fetch_ids) input.append(id).push_back('\n');
  GitOutput fetched = VM_TRY(run_git_checked(blob_batch_run(repository, input)));
  auto contents = parse_batch_blobs(fetched.stdout_bytes, fetch_ids);
  if (!contents) {
    record_batch_evidence(false);
    return std::unexpected(unsupported());
  }
  // Contents are matched by position, not by id. Two paths with the same blob ask for it twice:
  // ids a, a, b need three contents.
  for (std::size_t i = 0; i < fetch_ids.size(); ++i) {
    snapshot.insert_or_assign(
        std::string(fetch_paths[i]),
        file_snapshot(std::string((*contents)[i]), std::string(fetch_modes[i]),
                      std::string(fetch_ids[i])));
  }
  // Reached only after a batch was read, so a capture without contents leaves no evidence.
  record_batch_evidence(true);
  return snapshot;
}

Result<SideState> read_index_entry_snapshot(const std::filesystem::path& repository,
                                            const std::string& path) {
  const std::string paths[] = {path};
  IndexSnapshot snapshot = VM_TRY(capture_index_snapshot(repository, paths));
  auto found = snapshot.find(path);
  // A path without an entry is an answer, not a failure.
  if (found == snapshot.end()) return SideState();
  return SideState(std::move(found->second));
}

}  // namespace vellumark
