/*
 * Turns one entry of GitHub's changed-file list into a PullRequestFile, or fails with a message
 * when a field has an unexpected shape. parse_pull_request_file reads the path, status and
 * previous path by hand, then the counts, then the patch, whose text show_patch splits into
 * display lines. The caller's budget is shared between the entries it parses, so earlier patches
 * decide whether later ones still fit. A missing or oversized patch is no failure: the file is
 * still listed, with a reason instead of lines.
 */
#include "hosting/pr_files/pull_request_file.h"

#include <algorithm>
#include <array>
#include <optional>

#include "errors/try.h"
#include "hosting/gh_json_fields.h"
#include "hosting/gh_record_reading.h"

namespace vellumark::hosting {
namespace {

using Failure = std::unexpected<std::string>;

constexpr std::string_view kChangedFileLabel = "changed file";
constexpr std::array<std::string_view, 7> kStatuses{"added",   "copied",   "removed",  "renamed",
                                                    "changed", "modified", "unchanged"};
constexpr std::string_view kNoTextPatch =
    "GitHub did not provide a text patch. This file may be binary, empty, or too large; open "
    "GitHub to review it.";
constexpr std::string_view kOverPreviewLimit =
    "This patch exceeds the in-app preview limit. Open GitHub to review it.";

GhResult<std::optional<std::string>> read_previous_path(const nlohmann::json& entry) {
  const nlohmann::json* previous = find_member(entry, "previous_filename");
  // A missing member and a JSON null both mean no previous path. An empty string passes here and
  // is refused later only for a renamed file.
  if (previous == nullptr || previous->is_null()) return std::nullopt;
  if (!previous->is_string()) return Failure("GitHub returned an unexpected previous file path.");
  return previous->get<std::string>();
}

// The patch as display lines, with the counts checked against GitHub's. Lines past the limit
// are not kept: the patch is incomplete whatever they hold.
void show_patch(std::string_view patch, PullRequestFile& file) {
  DiffLineIterator lines(patch);
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
  std::size_t count = 0;
  std::size_t kept = 0;
  bool cut = false;
  while (std::optional<PatchLine> line = lines.next()) {
    // Tested before the line is counted, so a patch of exactly 10,000 lines is whole and only a
    // 10,001st sets cut.
    if (count == kPatchPreviewLineLimit) {
      cut = true;
      break;
    }
    additions += line->kind == PatchLineKind::Addition ? 1 : 0;
    deletions += line->kind == PatchLineKind::Deletion ? 1 : 0;
    // This becomes a byte length into patch below, so the line endings must be counted with the
    // content.
    kept += line->content.size() + line_ending_bytes(line->line_ending).size();
    ++count;
  }
  file.lines = PatchTextLines(std::string(patch.substr(0, kept)), count);
  file.patchAvailable = true;
  // If GitHub reports 12 additions and 11 were counted, the patch is shown but marked incomplete.
  file.patchComplete = !cut && additions == file.additions && deletions == file.deletions;
}

}  // namespace

// The counts, read after the path, the status and the previous path, which are checked by hand.
constexpr auto gh_reading(records::Tag<PullRequestFile>) {
  return records::describe<PullRequestFile>(kChangedFileLabel,
                                            gh_required("additions", &PullRequestFile::additions),
                                            gh_required("deletions", &PullRequestFile::deletions));
}

GhResult<PullRequestFile> parse_pull_request_file(const nlohmann::json& entry,
                                                  std::size_t& budget) {
  PullRequestFile file;
  file.path = VM_TRY(require_string_field(entry, "filename", kChangedFileLabel));
  if (file.path.empty()) return Failure("GitHub returned an unexpected empty file path.");
  file.status = VM_TRY(require_string_field(entry, "status", kChangedFileLabel));
  if (std::ranges::find(kStatuses, file.status) == kStatuses.end()) {
    return Failure("GitHub returned an unexpected file status.");
  }
  file.oldPath = VM_TRY(read_previous_path(entry));
  if (file.status == "renamed" && (!file.oldPath || file.oldPath->empty())) {
    return Failure("GitHub response was missing the renamed file's previous path.");
  }
  // Must come before show_patch, which compares its own counts with these.
  VM_TRY(read_gh_members(entry, file));

  const nlohmann::json* patch = find_member(entry, "patch");
  if (patch == nullptr || patch->is_null()) {
    file.unavailableReason = kNoTextPatch;
    return file;
  }
  if (!patch->is_string()) return Failure("GitHub returned an unexpected file patch.");
  const std::string& text = patch->get_ref<const std::string&>();
  // A patch that does not fit leaves the budget to later, smaller ones.
  if (text.size() > kPatchPreviewFileLimit || text.size() > budget) {
    file.unavailableReason = kOverPreviewLimit;
    return file;
  }
  // Cannot wrap below zero, since a patch larger than the budget has returned above. A full budget
  // of 2,097,152 bytes holds four patches of 524,288.
  budget -= text.size();
  show_patch(text, file);
  return file;
}

}  // namespace vellumark::hosting
