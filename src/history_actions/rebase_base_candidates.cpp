#include "history_actions/rebase_base_candidates.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "git_command/verbs/git_for_each_ref.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_merge_base.h"
#include "git_command/verbs/git_output_records.h"
#include "git_command/verbs/git_rev_list.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history_actions/first_parent_line.h"
#include "history_actions/history_action_git.h"

namespace vellumark {
namespace {

struct BranchTip {
  std::string ref;
  std::string id;
};

struct BranchPoint {
  std::string commit;
  std::uint64_t count = 0;
};

std::string first_line(std::string_view text) {
  std::size_t end = text.find('\n');
  std::string line(text.substr(0, end));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> read_upstream(const std::filesystem::path& repository) {
  auto output = run_git(upstream_name_run(repository));
  if (!output || !output->succeeded()) return std::nullopt;
  std::string name = first_line(output->stdout_bytes);
  if (name.empty()) return std::nullopt;
  return name;
}

Result<std::vector<BranchTip>> read_branch_tips(const std::filesystem::path& repository,
                                                const std::string& branch,
                                                const std::string& head) {
  GitOutput listed = VM_TRY(run_git_checked(for_each_ref_run(
      repository, {{"refname", "objectname"}, "%00"}, {"refs/heads", "refs/remotes"})));
  const std::string current = "refs/heads/" + branch;
  std::vector<BranchTip> tips;
  for (std::string_view line : output_lines(listed.stdout_bytes)) {
    std::size_t nul = line.find('\0');
    if (nul == std::string_view::npos) continue;
    BranchTip tip{std::string(line.substr(0, nul)), std::string(line.substr(nul + 1))};
    if (tip.ref == current || tip.ref.ends_with("/HEAD") || tip.id == head) continue;
    tips.push_back(std::move(tip));
  }
  return tips;
}

// The Part's own road for one branch: git asked twice. None where git finds nothing to offer.
std::optional<BranchPoint> ask_git(const std::filesystem::path& repository, const std::string& head,
                                   const std::string& tip) {
  auto base = run_git(merge_base_run(repository, head, tip));
  if (!base || !base->succeeded()) return std::nullopt;
  BranchPoint point{first_line(base->stdout_bytes), 0};
  if (point.commit.empty() || point.commit == head) return std::nullopt;
  auto counted = run_git(count_commits_run(repository, point.commit + ".." + head));
  if (!counted || !counted->succeeded()) return std::nullopt;
  std::string text = first_line(counted->stdout_bytes);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), point.count);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      point.count == 0) {
    return std::nullopt;
  }
  return point;
}

// Commits reachable from the tips and not from HEAD, each with its parents; none when git
// could not walk them (a tip that is no commit, say).
std::optional<std::unordered_map<std::string, std::vector<std::string>>> read_branch_only_commits(
    const std::filesystem::path& repository, const std::string& head,
    const std::set<std::string>& tips) {
  std::string input;
  for (const std::string& tip : tips) input += tip + "\n";
  input += "^" + head + "\n";
  auto output = run_git(listed_commits_with_parents_run(repository, input));
  if (!output || !output->succeeded()) return std::nullopt;
  std::unordered_map<std::string, std::vector<std::string>> commits;
  for (std::string_view line : output_lines(output->stdout_bytes)) {
    std::vector<std::string> ids;
    for (std::size_t at = 0; at < line.size();) {
      std::size_t end = std::min(line.find(' ', at), line.size());
      if (end > at) ids.emplace_back(line.substr(at, end - at));
      at = end + 1;
    }
    if (ids.empty()) continue;
    std::string id = std::move(ids.front());
    ids.erase(ids.begin());
    commits.emplace(std::move(id), std::move(ids));
  }
  return commits;
}

// Where the tip's history meets HEAD's: the commits of HEAD's history that its own commits
// stand on (the tip itself when HEAD's history holds it).
std::vector<std::string> meeting_points(
    const std::string& tip, const std::unordered_map<std::string, std::vector<std::string>>& own) {
  if (!own.contains(tip)) return {tip};
  std::set<std::string> points;
  std::unordered_set<std::string> seen = {tip};
  std::vector<std::string> pending = {tip};
  while (!pending.empty()) {
    std::string commit = std::move(pending.back());
    pending.pop_back();
    for (const std::string& parent : own.at(commit)) {
      if (!own.contains(parent)) {
        points.insert(parent);
      } else if (seen.insert(parent).second) {
        pending.push_back(parent);
      }
    }
  }
  return {points.begin(), points.end()};
}

// Where each commit stands on HEAD's first-parent line, read down to the first commit
// without exactly one parent or until every wanted commit is seen. Above that commit the line
// is a chain: each commit on it holds exactly the commits below it, so the merge base of a
// branch that meets it only there is the newest meeting point, and the count its position.
Result<std::unordered_map<std::string, std::uint64_t>> chain_positions(
    const std::filesystem::path& repository, const std::string& head,
    std::unordered_set<std::string> wanted) {
  std::unordered_map<std::string, std::uint64_t> positions;
  std::uint64_t position = 0;
  VM_TRY(first_parent_line_until(repository, head, [&](const LineCommit& commit) {
    if (wanted.erase(commit.id) > 0) positions.emplace(commit.id, position);
    ++position;
    return wanted.empty() || commit.parents.size() != 1;
  }));
  return positions;
}

unsigned priority_of(const std::string& ref, const std::string& name,
                     const std::optional<std::string>& upstream) {
  if (upstream && ref == *upstream) return 0;
  std::size_t slash = name.rfind('/');
  std::string_view last = slash == std::string::npos ? std::string_view(name)
                                                     : std::string_view(name).substr(slash + 1);
  return last == "main" || last == "trunk" || last == "master" || last == "develop" ? 1 : 2;
}

std::string short_name(const std::string& ref) {
  for (std::string_view prefix :
       {std::string_view("refs/heads/"), std::string_view("refs/remotes/")}) {
    if (ref.starts_with(prefix)) return ref.substr(prefix.size());
  }
  return ref;
}

}  // namespace

Result<std::vector<RebaseBaseCandidate>> list_rebase_base_candidates(
    const std::filesystem::path& repository, const std::string& branch, const std::string& head) {
  std::optional<std::string> upstream = read_upstream(repository);
  std::vector<BranchTip> tips = VM_TRY(read_branch_tips(repository, branch, head));
  std::set<std::string> distinct;
  for (const BranchTip& tip : tips) distinct.insert(tip.id);

  // One walk of what the branches hold beyond HEAD, one of HEAD's first-parent line: most
  // branches are answered by them; the others, and all of them when the first walk fails, by
  // git per branch.
  std::unordered_map<std::string, std::vector<std::string>> meetings;
  std::unordered_map<std::string, std::uint64_t> positions;
  if (auto own = read_branch_only_commits(repository, head, distinct)) {
    std::unordered_set<std::string> wanted;
    for (const std::string& tip : distinct) {
      std::vector<std::string> points = meeting_points(tip, *own);
      wanted.insert(points.begin(), points.end());
      meetings.emplace(tip, std::move(points));
    }
    positions = VM_TRY(chain_positions(repository, head, std::move(wanted)));
  }
  std::unordered_map<std::string, std::optional<BranchPoint>> points;
  for (const std::string& tip : distinct) {
    auto met = meetings.find(tip);
    if (met == meetings.end()) {
      points.emplace(tip, ask_git(repository, head, tip));
      continue;
    }
    if (met->second.empty()) {  // no common history
      points.emplace(tip, std::nullopt);
      continue;
    }
    std::optional<BranchPoint> point;
    bool proven = true;
    for (const std::string& commit : met->second) {
      auto at = positions.find(commit);
      if (at == positions.end()) {
        proven = false;
        break;
      }
      if (!point || at->second < point->count) point = BranchPoint{commit, at->second};
    }
    if (!proven) point = ask_git(repository, head, tip);
    if (point && point->count == 0) point.reset();  // HEAD itself: nothing above it
    points.emplace(tip, point);
  }

  struct Ranked {
    RebaseBaseCandidate candidate;
    unsigned priority;
  };
  std::vector<Ranked> ranked;
  for (const BranchTip& tip : tips) {
    const std::optional<BranchPoint>& point = points.at(tip.id);
    if (!point) continue;
    std::string name = short_name(tip.ref);
    unsigned priority = priority_of(tip.ref, name, upstream);
    ranked.push_back({{std::move(name), point->commit, point->count}, priority});
  }
  std::ranges::stable_sort(ranked, [](const Ranked& a, const Ranked& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.candidate.commit_count != b.candidate.commit_count) {
      return a.candidate.commit_count < b.candidate.commit_count;
    }
    return a.candidate.name < b.candidate.name;
  });
  std::vector<RebaseBaseCandidate> candidates;
  std::unordered_set<std::string> offered;
  for (Ranked& entry : ranked) {
    if (offered.insert(entry.candidate.commit).second) {
      candidates.push_back(std::move(entry.candidate));
    }
  }
  return candidates;
}

}  // namespace vellumark
