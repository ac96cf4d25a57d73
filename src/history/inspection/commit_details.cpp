/*
 * Builds the details of a single commit, or of a comparison between two commits shaped like a
 * commit. Both paths read the raw metadata, split it into fields, read the changed files, decode
 * the people and times, and then fill a CommitDetails and total its line counts. The choice
 * between libgit2 and git is made once per request and handed down, so the metadata and file reads
 * follow the same decision. A failure at any of these steps ends the request without a partial
 * result.
 */
#include "history/inspection/commit_details.h"

#include <fmt/format.h>

#include "history/inspection/commit_files_and_notes.h"
#include "history/inspection/commit_metadata.h"
#include "history/inspection/commit_resolution.h"
#include "history/inspection/inspection_text.h"
#include "libgit2/read_backend.h"
#include "libgit2/shared_repository.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

// Adds to the totals already in `details`, so it must run once, after the files are in place.
// Files without counts add nothing: additions of 3, none and 4 make 7.
void sum_line_counts(CommitDetails& details) {
  for (const ChangedFile& file : details.files) {
    if (file.additions) details.additions += *file.additions;
    if (file.deletions) details.deletions += *file.deletions;
  }
}

// The first seven characters (not bytes) of an id.
std::string first_seven_characters(std::string_view id) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its first
  // byte and no character is cut in half. An id shorter than seven characters comes back whole.
  std::size_t at = 0;
  for (int count = 0; count < 7 && at < id.size(); ++count) {
    ++at;
    while (at < id.size() && (static_cast<unsigned char>(id[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(id.substr(0, at));
}

// Moves the two people out of `metadata`, leaving its other fields for the caller.
void take_people_and_times(CommitDetails& details, CommitMetadata& metadata) {
  details.author = std::move(metadata.author);
  details.committer = std::move(metadata.committer);
}

Result<CommitDetailsResult> details_in_repository(const std::filesystem::path& repository,
                                                  std::string_view commit,
                                                  const std::optional<std::string>& parent,
                                                  std::uint64_t generation, bool libgit2_allowed) {
  std::string raw = VM_TRY(read_commit_metadata(repository, commit, libgit2_allowed));
  CommitMetadataFields fields = VM_TRY(split_commit_metadata(raw));
  std::vector<std::string> parents =
      unicode_space_segments(lossy_text_trim_leading_newlines(fields[2]));
  // Without a requested parent this is the first one, or none for a root commit, whose files are
  // then compared with the empty tree. A requested id that is not among the parents is refused
  // here, before the files are read.
  std::optional<std::string> compared = VM_TRY(select_commit_parent(parents, parent));
  std::string id = lossy_text_trim_leading_newlines(fields[0]);
  // By the id the metadata named, so a moving branch cannot pair one commit's metadata with
  // another commit's files.
  CommitFilesAndNote files =
      VM_TRY(read_commit_files_and_notes(repository, id, id, compared, true, libgit2_allowed));
  CommitMetadata metadata = VM_TRY(decode_commit_metadata(fields));

  CommitDetailsResult result;
  result.generation = generation;
  CommitDetails& details = result.commit;
  // `id` and `compared` are moved only now because the file read above still needed them.
  details.id = std::move(id);
  details.short_id = std::move(metadata.short_id);
  details.parents = std::move(parents);
  details.compared_parent = std::move(compared);
  take_people_and_times(details, metadata);
  details.subject = std::move(metadata.subject);
  details.body = std::move(metadata.body);
  details.notes = std::move(files.note);
  details.signature = {std::move(metadata.signature_status), std::move(metadata.signer),
                       std::move(metadata.signing_key)};
  details.files = std::move(files.files);
  // Must follow the move of the files into `details`; before it the list is empty and both totals
  // would stay 0.
  sum_line_counts(details);
  return result;
}

}  // namespace

Result<CommitDetailsResult> load_commit_details_at(const CallContext& call, std::string_view commit,
                                                   const std::optional<std::string>& parent,
                                                   std::uint64_t generation, bool libgit2_allowed) {
  // The snapshot fixes the repository path once, and the shared scope and the reads below use that
  // same path.
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  // The signature header, the files and the note come from one opened repository.
  libgit2::SharedRepositoryScope shared(snapshot.path);
  return details_in_repository(snapshot.path, commit, parent, generation, libgit2_allowed);
}

Result<CommitDetailsResult> load_commit_details(const CallContext& call, std::string_view commit,
                                                const std::optional<std::string>& parent,
                                                std::uint64_t generation) {
  // Asked once here, so a change of the setting during the load cannot split the request between
  // two choices.
  bool libgit2_allowed = libgit2_is_read_backend();
  return load_commit_details_at(call, commit, parent, generation, libgit2_allowed);
}

Result<CommitDetailsResult> load_compare_diff_details(const CallContext& call,
                                                      std::string_view base,
                                                      std::string_view target,
                                                      std::uint64_t generation) {
  RepositorySnapshot snapshot = VM_TRY(call.snapshot());
  std::filesystem::path repository = snapshot.path;
  // From here on the resolved ids replace the given names, so a branch that moves meanwhile cannot
  // mix two targets.
  CommitPair pair = VM_TRY(resolve_commit_pair(repository, base, target));
  bool libgit2_allowed = libgit2_is_read_backend();
  std::string raw = VM_TRY(read_commit_metadata(repository, pair.second, libgit2_allowed));
  CommitMetadataFields fields = VM_TRY(split_commit_metadata(raw));
  // The base takes the parent's place, so the files show the direct difference between the two
  // commits, even when the base is not a real parent of the target. `false` leaves the note
  // unread.
  CommitFilesAndNote files = VM_TRY(read_commit_files_and_notes(
      repository, pair.second, pair.second, pair.first, false, libgit2_allowed));

  CommitDetailsResult result;
  result.generation = generation;
  CommitDetails& details = result.commit;
  details.files = std::move(files.files);
  sum_line_counts(details);
  std::string base_short = first_seven_characters(pair.first);
  std::string target_short = first_seven_characters(pair.second);
  CommitMetadata metadata = VM_TRY(decode_commit_metadata(fields));
  // Only the people and times are taken from the target's metadata. Its own subject, body and
  // signature are dropped, and the signature in the result stays empty.
  take_people_and_times(details, metadata);
  details.subject = fmt::format("Compare diff: {}..{}", base_short, target_short);
  details.body = fmt::format("Squash-style diff from {} to {}.", base_short, target_short);
  // The ids move in step: `id` and `short_id` name the target, while `parents` and
  // `compared_parent` name the base, so the result is consistent as a commit with one parent.
  details.id = pair.second;
  details.short_id = target_short;
  details.parents = {pair.first};
  details.compared_parent = pair.first;
  return result;
}

Result<CommitDetailsResult> load_merge_diff_details(const CallContext& call, std::string_view base,
                                                    std::string_view target,
                                                    std::uint64_t generation) {
  return load_compare_diff_details(call, base, target, generation);
}

Result<CommitDetailsResult> load_commit_details_for_action(const CallContext& call,
                                                           std::string_view commit,
                                                           const std::optional<std::string>& parent,
                                                           std::uint64_t generation) {
  return load_commit_details(call, commit, parent, generation);
}

}  // namespace vellumark
