#include "history_actions/selection_reads.h"

#include <optional>
#include <unordered_set>

#include "branch_actions/branch_helpers.h"
#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_output_records.h"
#include "history/inspection/changed_file_parsing.h"
#include "history/inspection/inspection_text.h"
#include "history_actions/history_action_git.h"

namespace vellumark {
namespace {

// Names the object reader and "rev-parse --verify" are sure to read alike: none that the latter
// takes as an option, a negation or a range, and none with a blank or a control character, which
// would change or end the batch's line.
bool batchable(std::string_view entry) {
  if (entry.empty() || entry.starts_with('-') || entry.starts_with('^')) return false;
  if (entry.find("..") != std::string_view::npos) return false;
  for (char c : entry) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  }
  return true;
}

// Each commit as the single-commit readers would give it, from one listing; none when git
// refuses the listing or answers in a form these parsers do not take.
std::optional<std::unordered_map<std::string, CommitDetails>> listed_details(
    const std::filesystem::path& repository, const std::vector<std::string>& ids,
    bool with_changes) {
  auto output = run_git_checked(listed_commits_run(repository, ids, with_changes));
  if (!output) return std::nullopt;
  auto listed = parse_listed_commits(output->stdout_bytes);
  if (!listed) return std::nullopt;
  std::unordered_map<std::string, CommitDetails> details;
  for (const ListedCommit& commit : *listed) {
    CommitDetails read;
    read.id = std::string(commit.id);
    read.parents = unicode_space_segments(lossy_text_trim_leading_newlines(commit.parents));
    read.subject = lossy_text_trim_leading_newlines(commit.subject);
    if (with_changes) {
      auto records = parse_changed_file_records(commit.raw);
      auto statistics = parse_diff_numstat_records(commit.numstat);
      if (!records || !statistics) return std::nullopt;
      read.files = collect_changed_file_map(*records, *statistics);
      for (const ChangedFile& file : read.files) {
        read.additions += file.additions.value_or(0);
        read.deletions += file.deletions.value_or(0);
      }
    }
    details.insert_or_assign(read.id, std::move(read));
  }
  for (const std::string& id : ids) {
    if (!details.contains(id)) return std::nullopt;
  }
  return details;
}

}  // namespace

Result<std::vector<std::string>> resolve_selected_commits(const std::filesystem::path& repository,
                                                          const std::vector<std::string>& entries) {
  std::vector<std::optional<std::string>> resolved(entries.size());
  std::vector<std::size_t> batched;
  std::string input;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!batchable(entries[i])) continue;
    batched.push_back(i);
    input.append(entries[i]).append("^{commit}\n");
  }
  if (!batched.empty()) {
    // One line per name asked: the commit's id, or the name and why there is none.
    auto output = run_git_checked(batch_check_run(repository, input));
    std::vector<std::string_view> lines;
    if (output) lines = output_lines(output->stdout_bytes);
    if (lines.size() == batched.size()) {
      for (std::size_t k = 0; k < batched.size(); ++k) {
        if (is_full_object_id(lines[k])) resolved[batched[k]] = std::string(lines[k]);
      }
    }
  }
  std::vector<std::string> ids;
  ids.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!resolved[i])
      resolved[i] = VM_TRY(branch_actions::resolve_commit_oid(repository, entries[i]));
    ids.push_back(std::move(*resolved[i]));
  }
  return ids;
}

Result<std::unordered_map<std::string, CommitDetails>> read_selected_commits(
    const std::filesystem::path& repository, const std::vector<std::string>& ids,
    bool with_changes) {
  std::vector<std::string> distinct;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) distinct.push_back(id);
  }
  const CallContext call(repository);
  auto read_alone = [&](const std::string& id) -> Result<CommitDetails> {
    CommitDetailsResult read = VM_TRY(load_commit_details(call, id, std::nullopt, 0));
    return std::move(read.commit);
  };
  if (auto listed = listed_details(repository, distinct, with_changes)) {
    // The single-commit reader lists a root commit's files with a git that ignores the user's
    // diff settings (file order, hidden gitlinks), which the listing's git follows: roots are
    // rare, so each is read alone.
    if (with_changes) {
      for (auto& [id, read] : *listed) {
        if (read.parents.empty()) read = VM_TRY(read_alone(id));
      }
    }
    return std::move(*listed);
  }
  std::unordered_map<std::string, CommitDetails> details;
  for (const std::string& id : distinct) details.insert_or_assign(id, VM_TRY(read_alone(id)));
  return details;
}

}  // namespace vellumark
