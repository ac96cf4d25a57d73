/*
 * Builds a history page placed around a chosen commit. The target is resolved to an id and checked
 * against the roots, then the walk is streamed to find its raw index and the window's start, while
 * the commits above the window go through the lane layout. The page is read from that start and
 * finished with the lane state reached there. Offsets count raw walk entries, including those a
 * filter hides, so the walk and the page reading must use the same roots.
 */
#include "history/anchored_history.h"

#include <deque>
#include <vector>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history/history_call_opening.h"
#include "history/history_cursor.h"
#include "history/history_filter.h"
#include "history/history_lanes.h"
#include "history/history_log_stream.h"
#include "history/history_page_query.h"
#include "history/history_totals.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Lanes above the window are laid out in batches of this many shown commits.
constexpr std::size_t kLaneBatch = 500;

AppError not_under_filter() { return AppError::refused(std::string(kTargetNotUnderFilter)); }

// A walk that has found what it wanted stops git early through this error.
AppError walk_done() { return AppError::git_failed("history walk ended early"); }

// Feeds commits to the lane assignment in batches, so that a long stretch above the window is not
// held whole. The lane state and the row number carry over between batches: 1,200 shown commits
// are laid out as 500, 500 and a last 200. A caller must flush before taking the state, or the
// last partial batch is missing from it.
class LaneLayout {
 public:
  LaneState& state() { return state_; }

  void add_shown(HistoryCommit commit) {
    shown_.push_back(std::move(commit));
    if (shown_.size() == kLaneBatch) flush();
  }
  void add_hidden(std::string id, std::vector<std::string> parents) {
    // The position is the number of shown commits before this one in the current batch, not in the
    // whole walk; it stays right because a flush empties both lists together.
    hidden_.push_back({shown_.size(), std::move(id), std::move(parents)});
  }
  void flush() {
    if (shown_.empty() && hidden_.empty()) return;
    assign_history_lanes(shown_, hidden_, state_, row_);
    // The row advances by shown commits only, after the assignment has used the batch's first row.
    // Hidden commits take no row.
    row_ += shown_.size();
    shown_.clear();
    hidden_.clear();
  }

 private:
  LaneState state_;
  std::vector<HistoryCommit> shown_;
  std::vector<HiddenHistoryCommit> hidden_;
  std::uint64_t row_ = 0;
};

HistoryCommit lane_record(HistoryWalkEntry&& entry, const CommitDecorations& decorations) {
  HistoryCommit commit;
  commit.id = std::move(entry.id);
  commit.parents = std::move(entry.parents);
  // Looked up through commit.id, since entry.id has already been moved from.
  if (auto found = decorations.find(commit.id); found != decorations.end())
    commit.references = found->second;
  return commit;
}

// The target's index in the walk; every entry above it goes to `before` when one is given.
Result<std::uint64_t> walk_to_target(const std::filesystem::path& path,
                                     std::span<const HistoryRoot> roots,
                                     const std::string& target_id,
                                     const std::function<void(HistoryWalkEntry&&)>& before) {
  std::uint64_t count = 0;
  bool found = false;
  Result<void> walked =
      stream_history_walk(path, roots, [&](HistoryWalkEntry&& entry) -> Result<void> {
        // Compared before counting, so the index is the number of entries above the target: 0 when
        // it comes first.
        if (entry.id == target_id) {
          found = true;
          return std::unexpected(walk_done());
        }
        ++count;
        if (before) before(std::move(entry));
        return {};
      });
  // This has to come before the error test, because a walk stopped at its target also ends in an
  // error. A walk that ends without one and without the target means the roots do not lead to it.
  if (found) return count;
  if (!walked) return std::unexpected(std::move(walked).error());
  return std::unexpected(not_under_filter());
}

// Whether the target itself passes the filter's terms, from its author and message.
Result<bool> target_passes_filter(const std::filesystem::path& path, const std::string& target_id,
                                  const HistoryFilter& filter) {
  GitOutput output = VM_TRY(run_git(commit_author_and_message_run(path, {{target_id}})));
  VM_TRY(ensure_git_success(output));
  std::string_view bytes = output.stdout_bytes;
  std::size_t first = bytes.find('\0');
  // The output is read as name, NUL, e-mail, NUL, message. A missing first NUL is carried on as
  // npos, so one test below covers both separators.
  std::size_t second = first == std::string_view::npos ? first : bytes.find('\0', first + 1);
  if (second == std::string_view::npos)
    return std::unexpected(AppError::git_failed("unexpected commit author output"));
  std::string_view body = bytes.substr(second + 1);
  // The message ends at the next NUL, or runs to the end of the output when there is none.
  body = body.substr(0, body.find('\0'));
  auto trailing_trimmed = [](std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  // Only the id, author and body are filled in for this match; parents and references stay empty.
  HistoryCommit commit;
  commit.id = target_id;
  commit.author.name = lossy_text_trim_leading_newlines(bytes.substr(0, first));
  commit.author.email = trailing_trimmed(
      lossy_text_trim_leading_newlines(bytes.substr(first + 1, second - first - 1)));
  commit.body = trailing_trimmed(lossy_text_trim_leading_newlines(body));
  return history_filter_matches(filter, commit);
}

}  // namespace

std::uint64_t anchored_history_lead(std::uint64_t page_size) {
  // A page of one commit has room for the target alone. From two on at least one commit stands
  // above it: sizes 2, 10 and 50 give 1, 3 and 16.
  if (page_size < 2) return 0;
  return std::max<std::uint64_t>(1, page_size / 3);
}

// The "^{commit}" suffix peels an annotated tag to its commit and makes git fail for a tree or
// blob, so the result can be compared with the ids in the walk.
Result<std::string> resolve_history_target(const std::filesystem::path& path,
                                           const std::string& target) {
  // After --end-of-options a target such as "--all" is a revision git cannot resolve.
  GitOutput output = VM_TRY(run_git(verify_revision_run(path, target + "^{commit}", false)));
  VM_TRY(ensure_git_success(output));
  return std::string(trim_unicode_space(text::to_utf8_lossy(output.stdout_bytes)));
}

Result<void> ensure_target_under_roots(const std::filesystem::path& path,
                                       const std::string& target_id,
                                       std::span<const HistoryRoot> roots) {
  // Equal ids are looked for across all roots first, which spares the ancestry tests when the
  // target is itself a root's commit. With no roots the target is refused.
  for (const HistoryRoot& root : roots)
    if (root.target == target_id) return {};
  for (const HistoryRoot& root : roots) {
    if (VM_TRY(is_ancestor(path, target_id, root.target))) return {};
  }
  return std::unexpected(not_under_filter());
}

Result<HistoryAnchor> find_history_anchor(const std::filesystem::path& path,
                                          std::span<const HistoryRoot> roots,
                                          const std::string& target_id, std::uint64_t lead,
                                          const CommitDecorations& decorations,
                                          const HistoryFilter& filter) {
  HistoryAnchor anchor;
  LaneLayout lanes;
  if (filter.empty()) {
    // One walk: entries leave the look-behind of `lead` commits for the lane layout.
    std::deque<HistoryWalkEntry> behind;
    anchor.index = VM_TRY(walk_to_target(path, roots, target_id, [&](HistoryWalkEntry&& entry) {
      behind.push_back(std::move(entry));
      // The newest `lead` entries are held back, as they belong to the window; only what falls out
      // of the far end is above it.
      if (behind.size() <= lead) return;
      lanes.add_shown(lane_record(std::move(behind.front()), decorations));
      behind.pop_front();
    }));
    // With the target at index 10 and a lead of 3, entries 7 to 9 are still held, so the window
    // starts at 7. At index 2 only two are held and it starts at 0.
    anchor.start = anchor.index - behind.size();
    lanes.flush();
    anchor.lane_state = std::move(lanes.state());
    return anchor;
  }

  // With a filter the index alone is found first, and a target the filter hides is refused before
  // the records are streamed for lanes.
  anchor.index = VM_TRY(walk_to_target(path, roots, target_id, {}));
  if (!VM_TRY(target_passes_filter(path, target_id, filter)))
    return std::unexpected(not_under_filter());
  // The lead is taken in raw entries, so fewer shown commits may stand above the target when some
  // of them are hidden. The test keeps the unsigned subtraction from wrapping near the top.
  anchor.start = anchor.index >= lead ? anchor.index - lead : 0;
  // The records above the window pass one at a time; only their ids and parents stay.
  VM_TRY(stream_history_records(
      path, roots, decorations,
      [&](HistoryCommit&& record) -> Result<void> {
        // The filter must see the whole record before its fields are moved out.
        if (history_filter_matches(filter, record)) {
          HistoryCommit shown;
          shown.id = std::move(record.id);
          shown.parents = std::move(record.parents);
          shown.references = std::move(record.references);
          lanes.add_shown(std::move(shown));
        } else {
          // Hidden commits still reach the layout with their parents, because the line from a
          // shown commit to its ancestors can lead through them.
          lanes.add_hidden(std::move(record.id), std::move(record.parents));
        }
        return {};
      },
      anchor.start));
  lanes.flush();
  anchor.lane_state = std::move(lanes.state());
  return anchor;
}

namespace {

// The page; nothing when a tag it shows peels otherwise than the decorations reading took.
Result<std::optional<CommitHistoryPage>> read_anchored_history(
    const CallContext& call, const std::string& query, const std::string& target,
    std::optional<std::uint64_t> limit, std::uint64_t generation,
    std::span<const std::string> pinned_branches, CallReferences wanted) {
  const std::filesystem::path& path = call.repository();
  HistoryCallOpening opening = VM_TRY(open_history_call(call));
  HistoryCallRoots roots = VM_TRY(read_history_call_roots(call, query, pinned_branches, wanted));
  std::string target_id = VM_TRY(resolve_history_target(path, target));
  VM_TRY(ensure_target_under_roots(path, target_id, roots.roots));

  std::uint64_t page_size = history_page_size(limit);
  CommitDecorations decorations = build_commit_decorations(roots.references.references);
  HistoryFilter filter = VM_TRY(compile_history_filter(path, query));
  HistoryAnchor anchor = VM_TRY(find_history_anchor(
      path, roots.roots, target_id, anchored_history_lead(page_size), decorations, filter));

  // One commit more than the page holds is asked for; its presence tells that more follow, and it
  // is cut off before the page is finished.
  FilteredHistoryPage page = VM_TRY(read_filtered_history_page(
      call, roots.roots, anchor.start, page_size + 1, decorations, filter, opening.reader()));
  if (!call_decorations_hold(call, roots, page.commits)) return std::nullopt;
  bool more_follow = page.commits.size() > page_size;
  if (more_follow) page.commits.resize(page_size);
  bool target_shown = false;
  // Searched after the cut, so a target found only as the extra commit counts as outside the
  // window.
  for (const HistoryCommit& commit : page.commits) target_shown |= commit.id == target_id;
  if (!target_shown) return std::unexpected(AppError::refused(std::string(kTargetNotInWindow)));
  return VM_TRY(finish_history_page(call, query, roots.roots, opening, std::move(page), more_follow,
                                    anchor.lane_state, anchor.start, generation));
}

}  // namespace

Result<CommitHistoryPage> query_anchored_history(const CallContext& call, const std::string& query,
                                                 const std::string& target,
                                                 std::optional<std::uint64_t> limit,
                                                 std::uint64_t generation,
                                                 std::span<const std::string> pinned_branches) {
  // The inner reading can give a page, an error or neither; the last is kept apart from failure by
  // the optional.
  return read_decorations_first<CommitHistoryPage>([&](CallReferences wanted) {
    return read_anchored_history(call, query, target, limit, generation, pinned_branches, wanted);
  });
}

}  // namespace vellumark
