/*
 * Reads a page of history through libgit2, in the order git would list it. When all roots name one
 * commit, the first parents are followed in the library; a merge on the way, or roots with
 * different targets, hands the ordering to a git command that lists ids. Both ways end in a list
 * of ids, which records_of_commits turns into records from the commit objects, and the result
 * names the ordering that was used. Reading by given ids skips the walk and joins at that last
 * step. A refusal or failure at any step gives up the whole read, with no partial page.
 */
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "history/commit_object_fields.h"
#include "history/library/history_read_candidate.h"
#include "libgit2/objects.h"
#include "libgit2/refusal.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

using libgit2::lookup_commit;
using libgit2::object_id_text;
using libgit2::refuse;
using libgit2::refuse_with_library_error;

// These names go out in the result's order_strategy and tell which of the two walks gave the page.
constexpr std::string_view kLinearOrder = "libgit2_linear";
constexpr std::string_view kDateOrder = "git_date_order";

Result<git_oid> parse_object_id(std::string_view text) {
  git_oid id = VM_TRY(libgit2::parse_object_id(text));
  // Holds callers to full ids, whatever lengths the parser itself would take.
  if (text.size() != GIT_OID_HEXSZ) return refuse("Unexpected history object ID");
  return id;
}

// Every root must still point at the commit the history was first read from.
Result<void> check_roots_unchanged(git_repository* repository, std::span<const HistoryRoot> roots,
                                   const git_oid& id) {
  for (const HistoryRoot& root : roots) {
    libgit2::Reference reference = VM_TRY(libgit2::acquire<libgit2::Reference>(
        git_reference_lookup, repository, root.full_name.c_str()));
    // Follows a symbolic reference, such as HEAD, to the direct one that holds an id.
    libgit2::Reference resolved =
        VM_TRY(libgit2::acquire<libgit2::Reference>(git_reference_resolve, reference.get()));
    const git_oid* target = git_reference_target(resolved.get());
    // A branch usually points straight at the commit, which spares the peel below.
    if (target && git_oid_equal(target, &id)) continue;
    // An annotated tag points at a tag object, so its id differs from the commit's even when
    // nothing has moved. Peeling leads to the commit, and that id is what counts.
    libgit2::Object peeled = VM_TRY(
        libgit2::acquire<libgit2::Object>(git_reference_peel, resolved.get(), GIT_OBJECT_COMMIT));
    if (!git_oid_equal(git_object_id(peeled.get()), &id))
      return refuse("History roots changed during the read");
  }
  return {};
}

// The first-parent walk, or nothing when a merge lies within the window.
Result<std::optional<std::vector<git_oid>>> linear_page(git_repository* repository, git_oid id,
                                                        std::uint64_t skip,
                                                        std::uint64_t max_count) {
  // Stops the sum at the largest value instead of letting it wrap. With skip 5 below the maximum
  // and max_count 10, the plain sum would wrap to 4 and the walk would end before it reached the
  // page.
  const std::uint64_t limit = max_count > std::numeric_limits<std::uint64_t>::max() - skip
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : skip + max_count;
  std::vector<git_oid> page;
  for (std::uint64_t position = 0; position < limit; ++position) {
    // Skipped commits are read too, since their parents lead to the next one. With skip 2 and
    // max_count 3 the limit is 5: positions 0 to 4 are read, and 2, 3 and 4 are kept.
    const libgit2::Commit commit = VM_TRY(lookup_commit(repository, id));
    const unsigned parents = git_commit_parentcount(commit.get());
    // Behind a merge there is more than one line to follow, so first parents no longer give the
    // order. This counts in the skipped part as well, and the ids gathered so far are dropped.
    if (parents > 1) return std::nullopt;
    if (position >= skip) page.push_back(id);
    // A root commit ends the walk early: the page is then short, or empty if skip lies beyond it.
    if (parents == 0) break;
    // Copies the id by value, because the pointer belongs to the commit, which is released at the
    // end of this turn.
    id = *git_commit_parent_id(commit.get(), 0);
  }
  return page;
}

Result<std::vector<git_oid>> date_order_page(const HistoryReadCandidate& candidate,
                                             std::span<const HistoryRoot> roots, std::uint64_t skip,
                                             std::uint64_t max_count) {
  // Git applies skip and max_count itself, so the output holds just the page.
  const GitOutput output = VM_TRY(run_git(date_order_ids_run(
      candidate.path, root_arguments(roots), WalkWindow{.skip = skip, .max_count = max_count})));
  // Has to come before the output is read, or the output of a failed command could pass for a
  // short page.
  VM_TRY(ensure_git_success(output));
  if (!text::is_valid_utf8(output.stdout_bytes))
    return refuse("rev-list output is not valid UTF-8");
  std::vector<git_oid> page;
  std::string_view rest = output.stdout_bytes;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    // Without a line feed end is npos, and substr then takes all that is left, so a last line with
    // no ending is still read. After a final line feed rest is empty and the loop stops, with no
    // blank line to refuse.
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Comes before the length check, which would otherwise count the carriage return and refuse
    // the id.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() != GIT_OID_HEXSZ) return refuse("Unexpected history object ID");
    page.push_back(VM_TRY(parse_object_id(line)));
  }
  return page;
}

// The seven NUL-ended fields git log prints for the commit, read from its object's own bytes
// by the same rules as the objects git prints: libgit2 reads a person's line its own way (the
// last "<" and ">" of it, a date with a sign), git another.
Result<std::string> commit_record_fields(git_commit* commit) {
  const char* header = git_commit_raw_header(commit);
  // The raw message keeps leading newlines that git_commit_message would strip.
  const char* message = git_commit_message_raw(commit);
  std::string object = header ? header : "";
  // Makes the empty line that parts the header from the message in a commit object.
  object += '\n';
  object += message ? message : "";
  auto fields = history_fields_of_commit_object(object_id_text(*git_commit_id(commit)), object);
  if (!fields) return refuse(fields.error());
  return std::move(*fields);
}

// The records of the commits, in the order given, from the seven fields git log would print.
Result<std::vector<HistoryCommit>> records_of_commits(git_repository* repository,
                                                      std::span<const git_oid> page,
                                                      const CommitDecorations& decorations) {
  std::vector<HistoryCommit> records;
  records.reserve(page.size());
  for (const git_oid& id : page) {
    const libgit2::Commit commit = VM_TRY(lookup_commit(repository, id));
    const std::string fields = VM_TRY(commit_record_fields(commit.get()));
    // Uses the parser for git log's fields, so records get the same treatment whichever way the
    // fields were produced.
    std::vector<HistoryCommit> parsed = VM_TRY(parse_commit_history_records(fields, decorations));
    for (HistoryCommit& record : parsed) records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

Result<HistoryPageRead> read_history_page_with_libgit2(HistoryReadCandidate& candidate,
                                                       std::span<const HistoryRoot> roots,
                                                       std::uint64_t skip, std::uint64_t max_count,
                                                       const CommitDecorations& decorations) {
  HistoryPageRead read{{}, std::string(kLinearOrder)};
  if (roots.empty()) return read;
  git_repository* repository = candidate.repository.get();

  std::optional<std::vector<git_oid>> page;
  // front() is valid here because empty roots have already returned, with an empty page under the
  // linear name.
  const bool one_target = std::ranges::all_of(
      roots, [&](const HistoryRoot& root) { return root.target == roots.front().target; });
  if (one_target) {
    const git_oid id = VM_TRY(parse_object_id(roots.front().target));
    // Done before the walk, so a root that has moved since its target was noted is refused and not
    // read from the old commit.
    VM_TRY(check_roots_unchanged(repository, roots, id));
    page = VM_TRY(linear_page(repository, id, skip, max_count));
  }
  // Still empty when the roots differ or when linear_page met a merge. A page with no ids in it is
  // a valid answer and does not come this way.
  if (!page) {
    page = VM_TRY(date_order_page(candidate, roots, skip, max_count));
    read.order_strategy = kDateOrder;
  }

  read.records = VM_TRY(records_of_commits(repository, *page, decorations));
  return read;
}

Result<std::vector<HistoryCommit>> read_history_records_by_id_with_libgit2(
    HistoryReadCandidate& candidate, std::span<const std::string> ids,
    const CommitDecorations& decorations) {
  std::vector<git_oid> page;
  page.reserve(ids.size());
  // All ids are parsed before a commit is read, so one malformed id fails the call early. Order
  // and duplicates carry over to the records.
  for (const std::string& id : ids) page.push_back(VM_TRY(parse_object_id(id)));
  return records_of_commits(candidate.repository.get(), page, decorations);
}

}  // namespace vellumark
