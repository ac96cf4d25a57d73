#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "git_command/git_output.h"
#include "history/inspection/patch_records.h"
#include "working_tree/working_tree_status_entry.h"

namespace vellumark {

struct WorkingTreeFilePatchRequest {
  std::string path;
  std::string file_path;
  // The HEAD version against the index ("index"); else the index against the file
  // ("working-tree").
  bool staged = false;
  PatchWhitespace whitespace = PatchWhitespace::Show;
  std::optional<std::uint32_t> context_lines;
  std::uint64_t generation = 0;
};

// The raw diff of one side of the entry, read no further than one byte past the cap
// (`stdout_over_limit` then says so), or whole for the hunk and line actions, which find their
// hunk or line in all of it. Refused when the entry has nothing on that side. An
// untracked file is diffed against the null device, where git's exit code 1 (the files differ)
// is an answer.
Result<GitOutput> run_working_tree_diff(const std::filesystem::path& repository,
                                        const std::optional<std::filesystem::path>& root,
                                        const WorkingTreeStatusEntry& entry, bool staged,
                                        PatchWhitespace whitespace,
                                        std::optional<std::uint32_t> context_lines,
                                        bool whole = false);

// One side's patch of one file, with the blame of its removed lines and both versions' texts;
// a file with nothing on the unstaged side (or no change at all) is previewed whole instead.
// On the unstaged side the removed lines are numbered in the index version, so their blame is
// that of the index's contents, never of HEAD under the index's numbers.
Result<FilePatchResult> build_working_tree_file_patch(const WorkingTreeFilePatchRequest& request);

}  // namespace vellumark
