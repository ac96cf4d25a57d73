#pragma once

// What a stash holds, for the review: the stash commit against its base with the untracked
// files it keeps in a commit of their own listed after its own files, and one file's patch.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "errors/app_error.h"
#include "history/inspection/commit_details.h"
#include "history/inspection/patch_records.h"

namespace vellumark {

Result<CommitDetailsResult> query_stash_details_work(const std::filesystem::path& path,
                                                     const std::string& reference,
                                                     const std::string& expected_commit,
                                                     std::uint64_t generation);

struct StashFilePatchRequest {
  std::string path;
  std::string reference;
  std::string expected_commit;
  std::string file_path;
  std::optional<std::string> old_path;
  PatchWhitespace whitespace = PatchWhitespace::Show;
  std::optional<std::uint32_t> context_lines;
  std::uint64_t generation = 0;
};

Result<FilePatchResult> query_stash_file_patch_work(const StashFilePatchRequest& request);

}  // namespace vellumark
