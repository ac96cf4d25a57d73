/*
 * Builds the git runs that walk, count or show commits, and reads their output back. Runs of log,
 * show and rev-list all pass through revision_walk_run; log and show also get the pinned record
 * flags in front, rev-list does not. parse_listed_commits needs the complete output of
 * listed_commits_run, while the two splitters at the end take output in chunks of any size and
 * keep an unfinished record or line until the next chunk.
 */
#include "git_command/verbs/git_log.h"

#include <algorithm>
#include <optional>

#include "git_command/verbs/git_rev_parse.h"

namespace vellumark {
namespace {

// The pins come first, so where git lets the later of two conflicting options win, the caller's
// option wins.
GitArguments with_pins(const GitArguments& pins, GitArguments options) {
  GitArguments joined = pins;
  for (std::string& option : options) joined.push_back(std::move(option));
  return joined;
}

// The NUL-ended pieces of a listing, one at a time.
class NulPieces {
 public:
  // Only a view is kept, so the output must outlive this object and the pieces it hands out.
  explicit NulPieces(std::string_view output) : output_(output) {}
  std::size_t offset() const { return at_; }
  bool done() const { return at_ == output_.size(); }
  // The next piece without its NUL; none when no NUL ends it.
  std::optional<std::string_view> peek() const {
    std::size_t nul = output_.find('\0', at_);
    if (nul == std::string_view::npos) return std::nullopt;
    return output_.substr(at_, nul - at_);
  }
  // Over "ab\0c\0" the first call gives "ab" and moves the offset from 0 to 3. A call that finds
  // no NUL moves nothing, so later calls fail as well and done() stays false.
  std::optional<std::string_view> next() {
    auto piece = peek();
    if (piece) at_ += piece->size() + 1;
    return piece;
  }
  // The bytes from an earlier offset up to the current one, with the NULs of the pieces between
  // them.
  std::string_view since(std::size_t from) const { return output_.substr(from, at_ - from); }

 private:
  std::string_view output_;
  std::size_t at_ = 0;
};

bool is_object_id(std::string_view text) {
  // 40 digits are a SHA-1 id and 64 a SHA-256 id; git prints both in lower case.
  return (text.size() == 40 || text.size() == 64) &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Ids separated by single blanks; none at all for a root commit.
bool are_object_ids(std::string_view text) {
  while (!text.empty()) {
    std::size_t blank = text.find(' ');
    if (!is_object_id(text.substr(0, blank))) return false;
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // A blank with nothing after it is refused here. A leading or doubled blank yields an empty
    // id, which the check above refuses.
    if (blank != std::string_view::npos && text.empty()) return false;
  }
  return true;
}

// The line feed git writes between a commit's header and its first change.
std::string_view without_separator(std::string_view piece) {
  if (piece.starts_with('\n')) piece.remove_prefix(1);
  return piece;
}

// ":<old mode> <new mode> <old id> <new id> <status>", then one path, two for a rename or copy.
bool take_raw_record(NulPieces& pieces) {
  // The piece is dereferenced unchecked: the caller must have peeked at one first.
  std::string_view header = without_separator(*pieces.next());
  // The status follows the last blank, and only its first letter counts: "R087" gives 'R' and so
  // two paths, "M" gives one.
  std::size_t blank = header.rfind(' ');
  if (blank == std::string_view::npos || blank + 1 == header.size()) return false;
  char status = header[blank + 1];
  int paths = status == 'R' || status == 'C' ? 2 : 1;
  for (int i = 0; i < paths; ++i) {
    if (!pieces.next()) return false;
  }
  return true;
}

// "<added>\t<deleted>\t<path>", or with no path the two paths of a rename or copy after it.
bool take_numstat_record(NulPieces& pieces) {
  std::string_view record = without_separator(*pieces.next());
  std::size_t tab = record.find('\t');
  // "3\t1\ta.txt" has its tabs at 1 and 3 and text after the second, so the path is inside the
  // record. "3\t1\t" ends at the second tab, so two paths follow as pieces of their own. A missing
  // first tab is passed on as npos.
  std::size_t second = tab == std::string_view::npos ? tab : record.find('\t', tab + 1);
  if (second == std::string_view::npos) return false;
  if (second + 1 < record.size()) return true;
  return pieces.next() && pieces.next();
}

// Only the head of a record is ever tested, since its paths are consumed with it; a path that
// starts with a colon or holds a tab can't be mistaken for a record.
bool starts_raw_record(std::string_view piece) { return without_separator(piece).starts_with(':'); }
bool starts_numstat_record(std::string_view piece) {
  return without_separator(piece).find('\t') != std::string_view::npos;
}

}  // namespace

GitRun listed_commits_run(const std::filesystem::path& repository,
                          std::span<const std::string> commits, bool with_changes) {
  // The format puts a NUL between the fields and "-z" ends the last one, so id, parents and
  // subject are three pieces.
  GitArguments options = {"--no-walk=unsorted", "-z", "--format=%H%x00%P%x00%s"};
  if (with_changes) {
    // "--root" lists the files of a commit without parents as added, whatever log.showRoot says.
    options.insert(options.end(), {"--raw", "--numstat", "-r", "-M", "-C", "--root"});
    options.insert(options.end(), kPinnedDiffFlags.begin(), kPinnedDiffFlags.end());
  }
  return log_run(repository, std::move(options), commits);
}

// Any malformed piece fails the whole listing, so no partial result is returned. Empty output
// gives an empty list.
std::optional<std::vector<ListedCommit>> parse_listed_commits(std::string_view output) {
  std::vector<ListedCommit> commits;
  NulPieces pieces(output);
  while (!pieces.done()) {
    ListedCommit commit;
    auto id = pieces.next();
    auto parents = pieces.next();
    auto subject = pieces.next();
    // Testing the subject covers all three: a failed next() moves nothing, so if an earlier piece
    // was missing, the subject is too.
    if (!subject || !is_object_id(*id) || !are_object_ids(*parents)) return std::nullopt;
    commit.id = *id;
    commit.parents = *parents;
    commit.subject = *subject;
    // Raw records come first, then the numstat records; the next commit's id is neither.
    std::size_t from = pieces.offset();
    while (auto piece = pieces.peek()) {
      if (!starts_raw_record(*piece)) break;
      if (!take_raw_record(pieces)) return std::nullopt;
    }
    // Empty when the commit has no raw records; otherwise the records as printed, NULs included.
    commit.raw = pieces.since(from);
    from = pieces.offset();
    while (auto piece = pieces.peek()) {
      if (!starts_numstat_record(*piece)) break;
      if (!take_numstat_record(pieces)) return std::nullopt;
    }
    commit.numstat = pieces.since(from);
    // Bytes remain but no NUL ends them, so the output was cut short.
    if (!pieces.done() && !pieces.peek()) return std::nullopt;
    commits.push_back(commit);
  }
  return commits;
}

GitRun revision_walk_run(const std::filesystem::path& repository, std::string_view verb,
                         GitArguments options, std::span<const std::string> revisions) {
  GitRun run;
  run.repository = repository;
  run.arguments.emplace_back(verb);
  for (std::string& option : options) run.arguments.push_back(std::move(option));
  // With no revisions and no option that supplies them, log and show fall back to HEAD, so a
  // caller with an empty list must expect that commit.
  if (!revisions.empty()) {
    run.arguments.emplace_back("--end-of-options");
    for (const std::string& revision : revisions) run.arguments.push_back(revision);
  }
  // Nothing after this is a path. Without it git stops at a revision that is also the name of a
  // file.
  run.arguments.emplace_back("--");
  return run;
}

GitRun log_run(const std::filesystem::path& repository, GitArguments options,
               std::span<const std::string> revisions) {
  return revision_walk_run(repository, "log", with_pins(kPinnedRecordFlags, std::move(options)),
                           revisions);
}

GitRun log_of_listed_commits_run(const std::filesystem::path& repository, GitArguments options,
                                 std::string_view listed_ids) {
  // Keeps the commits in the order of the list; plain "--no-walk" would sort them by commit time.
  options.emplace_back("--no-walk=unsorted");
  options.emplace_back("--stdin");
  GitRun run = log_run(repository, std::move(options), {});
  run.input = listed_ids;
  return run;
}

std::optional<std::string> listed_object_ids(std::span<const std::string> ids) {
  return listed_walk_revisions(ids, {});
}

GitRun show_run(const std::filesystem::path& repository, GitArguments options,
                std::span<const std::string> revisions) {
  return revision_walk_run(repository, "show", with_pins(kPinnedRecordFlags, std::move(options)),
                           revisions);
}

GitRun rev_list_run(const std::filesystem::path& repository, GitArguments options,
                    std::span<const std::string> revisions) {
  return revision_walk_run(repository, "rev-list", std::move(options), revisions);
}

GitRun rev_list_of_listed_run(const std::filesystem::path& repository, GitArguments options,
                              std::string_view listed) {
  // The list goes through standard input, which is free of the system's limit on command-line
  // length. A line may also be an excluded "^id".
  options.emplace_back("--stdin");
  GitRun run = rev_list_run(repository, std::move(options), {});
  run.input = listed;
  return run;
}

GitRun commit_count_run(const std::filesystem::path& repository,
                        std::span<const std::string> revisions) {
  return rev_list_run(repository, {"--count"}, revisions);
}

GitRun commit_ids_oldest_first_run(const std::filesystem::path& repository,
                                   std::span<const std::string> revisions) {
  // Topological order puts children before parents; reversed, a parent comes before each of its
  // children.
  return rev_list_run(repository, {"--topo-order", "--reverse"}, revisions);
}

GitRun first_parent_ids_run(const std::filesystem::path& repository,
                            std::span<const std::string> revisions, std::size_t count) {
  return rev_list_run(repository, {"--first-parent", "--max-count=" + std::to_string(count)},
                      revisions);
}

GitRun ancestry_path_with_parents_run(const std::filesystem::path& repository,
                                      std::span<const std::string> revisions) {
  // "--ancestry-path" needs an excluded commit among the revisions, as in "A..B"; git refuses the
  // walk otherwise. Each line is a commit's id followed by its parents' ids.
  return rev_list_run(repository, {"--topo-order", "--reverse", "--ancestry-path", "--parents"},
                      revisions);
}

GitRun listed_commits_with_parents_run(const std::filesystem::path& repository,
                                       std::string_view listed) {
  return rev_list_of_listed_run(repository, {"--parents"}, listed);
}

GitRun newest_commit_message_run(const std::filesystem::path& repository,
                                 std::span<const std::string> revisions) {
  return log_run(repository, {"-n", "1", "--format=%B"}, revisions);
}

GitRun commit_subjects_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions) {
  return show_run(repository, {"--no-patch", "--format=%s"}, revisions);
}

GitRun commit_subject_and_body_run(const std::filesystem::path& repository,
                                   std::span<const std::string> revisions) {
  // The body can hold line feeds and blank lines, so a NUL marks where the subject ends.
  return show_run(repository, {"-s", "--format=%s%x00%b"}, revisions);
}

GitRun commits_with_subjects_run(const std::filesystem::path& repository,
                                 std::span<const std::string> revisions,
                                 std::optional<std::size_t> max_count) {
  // The id can't contain the 0x1f byte, so the first one in a record is the end of the id even if
  // the subject holds another.
  GitArguments options = {"-z", "--format=%H%x1f%s"};
  if (max_count) options.push_back("--max-count=" + std::to_string(*max_count));
  return log_run(repository, std::move(options), revisions);
}

GitRun commits_with_subjects_oldest_first_run(const std::filesystem::path& repository,
                                              std::span<const std::string> revisions) {
  return log_run(repository, {"-z", "--reverse", "--format=%H%x1f%s"}, revisions);
}

GitRun commits_with_parents_oldest_first_run(const std::filesystem::path& repository,
                                             std::span<const std::string> revisions) {
  return log_run(repository, {"-z", "--reverse", "--format=%H%x1f%P%x1f%s"}, revisions);
}

GitRun first_parent_commits_run(const std::filesystem::path& repository,
                                std::span<const std::string> revisions) {
  return log_run(repository, {"-z", "--first-parent", "--format=%H%x1f%P%x1f%s"}, revisions);
}

GitRun first_parent_commits_ended_run(const std::filesystem::path& repository,
                                      std::span<const std::string> revisions) {
  // Without "-z" git adds a line feed after each record's own NUL, so every record but the first
  // begins with one.
  return log_run(repository, {"--first-parent", "--format=%H%x1f%P%x1f%s%x00"}, revisions);
}

// Six fields with five NULs between them. The subject comes last because it is a single line,
// which git's line feed then ends.
constexpr std::string_view kCommitSummaryFormat = "--format=%H%x00%h%x00%an%x00%ae%x00%at%x00%s";

GitRun commit_summaries_run(const std::filesystem::path& repository,
                            std::span<const std::string> revisions, std::size_t max_count) {
  return log_run(repository,
                 {std::string(kCommitSummaryFormat), "--max-count=" + std::to_string(max_count)},
                 revisions);
}

GitRun shown_commit_summaries_run(const std::filesystem::path& repository,
                                  std::span<const std::string> revisions) {
  return show_run(repository, {"-s", std::string(kCommitSummaryFormat)}, revisions);
}

GitRun commit_messages_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions) {
  // Messages span several lines, so a 0x1e byte marks the end of each; git's line feed follows it.
  return log_run(repository, {"--format=%B%x1e"}, revisions);
}

GitRun shown_file_run(const std::filesystem::path& repository, std::string object_name) {
  // For a name such as "HEAD:a.txt" git prints the file's content. The temporary list lives until
  // show_run has copied the name into the arguments.
  return show_run(repository, {"--no-ext-diff", "--no-textconv"}, {{std::move(object_name)}});
}

GitRun reflog_only_commits_run(const std::filesystem::path& repository) {
  // "--not" turns round only what follows it, so the order matters: commits reachable from the
  // reflogs, minus those reachable from any ref. A commit dropped by a reset is an example.
  return rev_list_run(repository, {"--reflog", "--not", "--all"}, {});
}

GitRun first_parent_commit_count_run(const std::filesystem::path& repository,
                                     std::span<const std::string> revisions) {
  return rev_list_run(repository, {"--first-parent", "--count"}, revisions);
}

namespace {

void add_window(GitArguments& options, WalkWindow window) {
  // Git skips first and counts afterwards: skip 20 with a maximum of 10 gives the 21st to the 30th
  // commit. A zero that is set is still passed on.
  if (window.skip) options.push_back("--skip=" + std::to_string(*window.skip));
  if (window.max_count) options.push_back("--max-count=" + std::to_string(*window.max_count));
}

// Seven fields, each ended by a NUL, so the message may span lines. The line feed git adds after a
// record lands in front of the next record's id.
constexpr std::string_view kHistoryRecordFormat =
    "--format=%H%x00%P%x00%an%x00%ae%x00%at%x00%s%x00%B%x00";

}  // namespace

GitRun date_order_ids_run(const std::filesystem::path& repository,
                          std::span<const std::string> revisions, WalkWindow window) {
  // The same order and window as in history_records_run, so both runs cut out the same commits as
  // long as the revisions don't move.
  GitArguments options = {"--date-order"};
  add_window(options, window);
  return rev_list_run(repository, std::move(options), revisions);
}

GitRun date_order_ids_with_parents_run(const std::filesystem::path& repository,
                                       std::span<const std::string> revisions, WalkWindow window) {
  GitArguments options = {"--date-order", "--parents"};
  add_window(options, window);
  return rev_list_run(repository, std::move(options), revisions);
}

GitRun history_records_run(const std::filesystem::path& repository,
                           std::span<const std::string> revisions, WalkWindow window) {
  GitArguments options = {"--date-order", std::string(kHistoryRecordFormat)};
  add_window(options, window);
  return log_run(repository, std::move(options), revisions);
}

GitRun history_records_of_run(const std::filesystem::path& repository,
                              std::span<const std::string> commits) {
  return log_run(repository, {"--no-walk=unsorted", std::string(kHistoryRecordFormat)}, commits);
}

GitRun listed_history_records_run(const std::filesystem::path& repository,
                                  std::string_view listed_ids) {
  return log_of_listed_commits_run(repository, {std::string(kHistoryRecordFormat)}, listed_ids);
}

GitRun all_commit_authors_run(const std::filesystem::path& repository) {
  return log_run(repository, {"--all", "-z", "--format=%H%x1f%P%x1f%an%x1f%ae"}, {});
}

GitRun first_parent_totals_run(const std::filesystem::path& repository,
                               std::span<const std::string> commits) {
  // "--first-parent" compares a merge with its first parent alone. "--no-renames" counts a moved
  // file as a full deletion and a full addition and keeps each path a plain name.
  GitArguments options = {"--no-walk", "--first-parent", "--numstat", "--format=%H",
                          "--no-renames"};
  options.insert(options.end(), kPinnedDiffFlags.begin(), kPinnedDiffFlags.end());
  return show_run(repository, std::move(options), commits);
}

GitRun shown_commit_ids_run(const std::filesystem::path& repository,
                            std::span<const std::string> commits) {
  return show_run(repository, {"--no-walk", "--format=%H"}, commits);
}

GitRun commit_author_and_message_run(const std::filesystem::path& repository,
                                     std::span<const std::string> revisions) {
  return show_run(repository, {"-s", "--format=%an%x00%ae%x00%B%x00"}, revisions);
}

GitRun commit_and_parents_run(const std::filesystem::path& repository,
                              std::span<const std::string> revisions) {
  // The parents are separated by blanks, and the part after the NUL is empty for a root commit.
  return show_run(repository, {"--no-patch", "--format=%H%x00%P"}, revisions);
}

GitRun commit_details_run(const std::filesystem::path& repository,
                          std::span<const std::string> revisions) {
  return show_run(repository,
                  {"--no-patch",
                   "--format=%H%x00%h%x00%P%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%s%x00%"
                   "G?%x00%GS%x00%GK%x00%b"},
                  revisions);
}

std::optional<std::string> listed_walk_revisions(std::span<const std::string> included,
                                                 std::span<const std::string> excluded) {
  std::string listed;
  // 42 is a 40-digit id with its caret and line feed; longer ids only make the string grow again.
  listed.reserve((included.size() + excluded.size()) * 42);
  for (const std::string& id : included) {
    // One name that isn't a full id voids the list, so no line can reach git's standard input as
    // an option or another kind of revision.
    if (!is_full_object_id(id)) return std::nullopt;
    listed += id;
    listed += '\n';
  }
  for (const std::string& id : excluded) {
    if (!is_full_object_id(id)) return std::nullopt;
    listed += '^';
    listed += id;
    listed += '\n';
  }
  return listed;
}

Result<void> NulRecordSplitter::take(std::string_view bytes) {
  pending_.append(bytes);
  for (;;) {
    // The search resumes where the last one stopped, so a record split over many chunks isn't
    // searched again from its start.
    std::size_t nul = pending_.find('\0', scanned_);
    if (nul == std::string::npos) break;
    ends_.push_back(nul);
    scanned_ = nul + 1;
    if (ends_.size() < field_count_) continue;
    fields_.resize(field_count_);
    std::size_t from = record_start_;
    for (std::size_t i = 0; i < field_count_; ++i) {
      // The fields are views into pending_ and hold only during the consumer's call; a consumer
      // that needs them longer must copy them. That is also why nothing is erased inside this
      // loop.
      fields_[i] = std::string_view(pending_).substr(from, ends_[i] - from);
      from = ends_[i] + 1;
    }
    // A failure leaves with this record's ends still held, so no more bytes may be passed in after
    // it.
    VM_TRY(consume_(fields_));
    ends_.clear();
    record_start_ = scanned_;
  }
  // Drop the bytes of finished records; the ends of a half-read record move with them.
  for (std::size_t& end : ends_) end -= record_start_;
  pending_.erase(0, record_start_);
  scanned_ = pending_.size();
  record_start_ = 0;
  return {};
}

bool NulRecordSplitter::ended_cleanly() const {
  // To be asked after the last chunk. White space is allowed because git adds a line feed after a
  // final NUL; any other leftover means a record was cut off.
  return ends_.empty() && std::all_of(pending_.begin(), pending_.end(), [](char c) {
           return c == '\n' || c == '\r' || c == ' ' || c == '\t';
         });
}

Result<void> LineSplitter::take(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t start = 0;
  // A line is passed on without its line feed, but a carriage return before it stays. The view
  // holds only during the call.
  for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
    VM_TRY(line_(std::string_view(pending_).substr(start, end - start)));
  pending_.erase(0, start);
  return {};
}

Result<void> LineSplitter::finish() {
  // Reports a last line that no line feed ended. Output that ends in a line feed leaves nothing
  // here, so no empty line is added. Call it after the last chunk, or that line is lost.
  if (!pending_.empty()) VM_TRY(line_(pending_));
  pending_.clear();
  return {};
}

}  // namespace vellumark
