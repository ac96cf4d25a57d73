/*
 * Turns a history query into the sorted, duplicate-free list of roots from which the commit walk
 * starts. A query with a focused term or a "~author:" word picks its candidates from the
 * repository's full reference listing; other queries use the references the caller has already
 * matched. The candidates then lose tags nobody asked for and remote branches that double a local
 * one, and a blank query may gain HEAD. Author words are the costly case, since they load the
 * whole commit graph and search it branch by branch.
 */
#include "history/history_roots.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include <fmt/format.h>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_log.h"
#include "git_command/verbs/git_rev_parse.h"
#include "history/history_filter.h"
#include "history/history_record_read.h"
#include "history/inspection/inspection_text.h"
#include "reference_filter/reference_filter.h"
#include "references/reference_listing.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

constexpr std::string_view kAuthorWordPrefix = "~author:";

// Parents keep git's order, so the front one is the first parent that the trunk walks follow. The
// author test is done once while reading, so later walks need no patterns.
struct GraphCommit {
  std::vector<std::string> parents;
  bool author_matches = false;
};
using CommitGraph = std::unordered_map<std::string, GraphCommit>;

// The "~author:" values of the words, compiled in word order ("me" is the configured identity).
Result<std::vector<TermPattern>> compile_focused_author_words(
    const std::filesystem::path& path, const std::vector<std::string>& words) {
  std::vector<TermPattern> patterns;
  // One slot is handed to every author word of the query.
  AuthorIdentitySlot identity;
  for (const std::string& word : words) {
    std::string_view rest = word;
    if (rest.starts_with('+')) rest.remove_prefix(1);
    // Both "~author:ann" and "+~author:ann" give the value "ann"; a bare "~author:" has no value
    // and is passed over.
    if (!rest.starts_with(kAuthorWordPrefix) || rest.size() == kAuthorWordPrefix.size()) continue;
    std::string_view value = rest.substr(kAuthorWordPrefix.size());
    patterns.push_back(VM_TRY(compile_author_term(path, value, word, identity)));
  }
  return patterns;
}

// Every commit of every reference with its parents and whether an author word matches it.
Result<CommitGraph> read_author_commit_graph(const std::filesystem::path& path,
                                             const std::vector<TermPattern>& patterns) {
  GitOutput output = VM_TRY(run_git(all_commit_authors_run(path)));
  VM_TRY(ensure_git_success(output));
  CommitGraph graph;
  std::string_view rest = output.stdout_bytes;
  // Records end at NUL bytes; a last record without one is still read, because substr with npos
  // takes all that remains.
  while (!rest.empty()) {
    std::size_t nul = rest.find('\0');
    std::string_view record = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    if (record.empty()) continue;
    std::size_t first = record.find('\x1f');
    // A record needs three separators to hold id, parents, name and e-mail; one with fewer is
    // skipped without failing the read.
    if (first == std::string_view::npos) continue;
    std::size_t second = record.find('\x1f', first + 1);
    if (second == std::string_view::npos) continue;
    std::size_t third = record.find('\x1f', second + 1);
    if (third == std::string_view::npos) continue;
    // The fourth separator is optional: without it the e-mail runs to the end of the record, with
    // it whatever follows is ignored.
    std::size_t email_end = record.find('\x1f', third + 1);
    // A line feed left in front of the id would make it a different map key, and lookups by parent
    // id or branch target would miss it.
    std::string id = lossy_text_trim_leading_newlines(record.substr(0, first));
    std::string parents =
        lossy_text_trim_leading_newlines(record.substr(first + 1, second - first - 1));
    std::string name =
        lossy_text_trim_leading_newlines(record.substr(second + 1, third - second - 1));
    std::string email = lossy_text_trim_leading_newlines(
        email_end == std::string_view::npos ? record.substr(third + 1)
                                            : record.substr(third + 1, email_end - third - 1));
    // Patterns see name and e-mail as one text, such as "Ann <ann@host>", so a term can match
    // either part.
    std::string author = fmt::format("{} <{}>", name, email);
    bool matches = std::ranges::any_of(patterns, [&](const TermPattern& pattern) {
      return term_pattern_matches(pattern, author);
    });
    graph[std::move(id)] = GraphCommit{unicode_space_segments(parents), matches};
  }
  return graph;
}

// The first-parent chains of the trunk tips, tips included.
std::unordered_set<std::string> trunk_history(const CommitGraph& graph,
                                              const std::vector<std::string>& trunk_tips) {
  std::unordered_set<std::string> history;
  for (const std::string& tip : trunk_tips) {
    std::string commit = tip;
    for (;;) {
      // The insert also ends the walk where chains meet. With C -> B -> A already stored, a second
      // tip D -> B adds D and stops at B, as everything below is there.
      if (!history.insert(commit).second) break;
      auto found = graph.find(commit);
      if (found == graph.end() || found->second.parents.empty()) break;
      commit = found->second.parents.front();
    }
  }
  return history;
}

// Whether the branch at `target` holds a matching commit off the trunk (depth first, the last
// listed parent first).
bool branch_holds_author_commit(const CommitGraph& graph,
                                const std::unordered_set<std::string>& trunk,
                                const std::string& target) {
  // An explicit stack instead of recursion keeps a long history from exhausting the call stack.
  std::unordered_set<std::string> visited;
  std::vector<std::string> stack{target};
  while (!stack.empty()) {
    std::string commit = std::move(stack.back());
    stack.pop_back();
    // Reaching the trunk cuts off that path, so older trunk commits do not count for the branch.
    // The trunk holds first-parent chains only: a commit merged into it through a second parent
    // still counts as off the trunk.
    if (visited.contains(commit) || trunk.contains(commit)) continue;
    auto found = graph.find(commit);
    // Ids that the graph does not hold, perhaps a target that is no commit, end their path without
    // an error.
    if (found == graph.end()) continue;
    visited.insert(commit);
    if (found->second.author_matches) return true;
    for (const std::string& parent : found->second.parents) stack.push_back(parent);
  }
  return false;
}

// Follows first parents only and, unlike the branch search, looks at trunk commits too. An unknown
// tip, a repeated commit or a root commit without a match gives false.
bool first_parent_chain_has_author_commit(const CommitGraph& graph, const std::string& tip) {
  std::unordered_set<std::string> seen;
  std::string commit = tip;
  for (;;) {
    auto found = graph.find(commit);
    if (found == graph.end() || !seen.insert(commit).second) return false;
    if (found->second.author_matches) return true;
    if (found->second.parents.empty()) return false;
    commit = found->second.parents.front();
  }
}

// Works in two stages: branches with a matching commit off the trunk come first, and the trunk
// tips are tried only when no branch qualified. An author who has a topic branch therefore does
// not bring in the trunk as well.
Result<std::unordered_set<std::string>> find_author_tips(
    const std::filesystem::path& path, const std::vector<TermPattern>& patterns,
    const std::vector<ReferenceEntry>& references) {
  CommitGraph graph = VM_TRY(read_author_commit_graph(path, patterns));
  std::vector<std::string> trunk_tips;
  for (const ReferenceEntry& reference : collect_trunk_branch_references(references))
    trunk_tips.push_back(reference.target);
  std::unordered_set<std::string> trunk_tip_set(trunk_tips.begin(), trunk_tips.end());
  std::unordered_set<std::string> trunk = trunk_history(graph, trunk_tips);

  std::unordered_set<std::string> tips;
  std::unordered_set<std::string> handled;
  for (const ReferenceEntry& reference : references) {
    if (reference.kind == ReferenceKind::tag) continue;
    // Several references often share a commit, such as a branch and its remote copy, so each
    // target is searched once.
    if (!handled.insert(reference.target).second) continue;
    // A branch resting on a trunk tip has nothing off the trunk to find.
    if (trunk_tip_set.contains(reference.target)) continue;
    if (branch_holds_author_commit(graph, trunk, reference.target)) tips.insert(reference.target);
  }
  if (tips.empty()) {
    for (const std::string& tip : trunk_tips)
      if (first_parent_chain_has_author_commit(graph, tip)) tips.insert(tip);
  }
  return tips;
}

// The focused selection: the references a focused word names, those holding commits of a
// "~author:" word, and the pinned local branches.
Result<std::vector<ReferenceEntry>> select_focused_references(
    const std::filesystem::path& path, RepositoryCache& cache, const ParsedReferenceFilter& filter,
    const std::vector<TermPattern>& author_patterns, std::span<const std::string> pinned_branches) {
  std::unordered_set<std::string> pinned(pinned_branches.begin(), pinned_branches.end());
  std::vector<ReferenceEntry> references = VM_TRY(read_repository_references(path, cache));
  std::optional<ReferenceFilterIndex> index;
  // Built just for location terms; without one the filter below receives a null index. The
  // optional lives in this function, so the pointer stays valid for that call.
  if (filter.has_location_term()) index = index_references_for_filter(references);
  std::unordered_set<std::string> author_tips;
  // Without author words the set stays empty and the read of all commits is saved.
  if (!author_patterns.empty())
    author_tips = VM_TRY(find_author_tips(path, author_patterns, references));
  return filter_history_references(references, index ? &*index : nullptr, filter, author_tips,
                                   pinned);
}

bool include_tags(const ParsedReferenceFilter& filter, const std::vector<std::string>& words) {
  // Plain words count, as they have no selector, and so do "tag" selectors; negated terms and
  // terms with a location do not. A query without terms gives false here.
  bool asks_for_tags = std::ranges::any_of(filter.terms, [](const ReferenceFilterTerm& term) {
    return !term.negated && !term.location && (!term.selector || *term.selector == "tag");
  });
  if (asks_for_tags) return true;
  return std::ranges::any_of(
      words, [](const std::string& word) { return word.size() > 3 && word.starts_with("sha:"); });
}

bool local_only(const ParsedReferenceFilter& filter) {
  // True for a query without terms. Negated terms are ignored, so excluding remotes does not count
  // as asking for them.
  return std::ranges::none_of(filter.terms, [](const ReferenceFilterTerm& term) {
    return !term.negated && ((term.selector && *term.selector == "remote") ||
                             (term.location && *term.location != "local"));
  });
}

// HEAD's commit, or nothing for an unborn or unreadable HEAD.
Result<std::optional<std::string>> read_head_commit(const std::filesystem::path& path) {
  return resolve_revision(path, "HEAD");
}

}  // namespace

// HEAD sorts first, then names without a slash, then names with one. "refs/heads/main" and
// "refs/remotes/origin/main" both give {1, "main"}, "refs/heads/fix/a" gives {2, "fix/a"}. A tag
// keeps its full name, slashes included, and so falls in group 2.
std::pair<int, std::string> history_root_sort_key(std::string_view full_name) {
  if (full_name == "HEAD") return {0, "HEAD"};
  std::string branch = branch_name_from_reference(full_name);
  int group = branch.find('/') == std::string::npos ? 1 : 2;
  return {group, std::move(branch)};
}

bool compare_history_roots(const HistoryRoot& a, const HistoryRoot& b) {
  auto key_a = history_root_sort_key(a.full_name);
  auto key_b = history_root_sort_key(b.full_name);
  if (key_a != key_b) return key_a < key_b;  // std::string compares bytes as unsigned
  // Settles equal keys: "refs/heads/main" comes before "refs/remotes/origin/main". Roots of the
  // same name end up side by side.
  return a.full_name < b.full_name;
}

// With local_only set, "refs/remotes/origin/main" is dropped when a local "main" is among the
// candidates, while a remote branch without a local namesake stays.
bool keep_root_candidate(bool local_only, const std::unordered_set<std::string>& local_branch_names,
                         const ReferenceEntry& reference) {
  if (!local_only || reference.kind != ReferenceKind::remote) return true;
  return !local_branch_names.contains(branch_name_from_reference(reference.full_name));
}

// The matched references are used only by an unfocused query and the pinned branches only by a
// focused one. A failure in any git read ends the call with that error.
Result<std::vector<HistoryRoot>> collect_history_roots(
    const std::filesystem::path& path, RepositoryCache& cache, const std::string& query,
    std::span<const ReferenceEntry> matched_references,
    std::span<const std::string> pinned_branches) {
  ParsedReferenceFilter filter = parse_reference_filter(query);
  std::vector<std::string> words = tokenize_history_query(query);
  std::vector<TermPattern> author_patterns = VM_TRY(compile_focused_author_words(path, words));

  bool focused = !author_patterns.empty() ||
                 std::ranges::any_of(filter.terms,
                                     [](const ReferenceFilterTerm& term) { return term.focused; });
  std::vector<ReferenceEntry> candidates;
  if (focused) {
    candidates =
        VM_TRY(select_focused_references(path, cache, filter, author_patterns, pinned_branches));
  } else {
    candidates.assign(matched_references.begin(), matched_references.end());
  }

  bool tags = include_tags(filter, words);
  bool only_local = local_only(filter);
  // Collected in a pass of its own, because a remote branch may be listed before the local one
  // that replaces it.
  std::unordered_set<std::string> local_branch_names;
  for (const ReferenceEntry& reference : candidates)
    if (reference.kind == ReferenceKind::branch && reference.local)
      local_branch_names.insert(branch_name_from_reference(reference.full_name));

  std::vector<HistoryRoot> roots;
  for (const ReferenceEntry& reference : candidates) {
    if (reference.kind == ReferenceKind::tag && !tags) continue;
    if (!keep_root_candidate(only_local, local_branch_names, reference)) continue;
    // An annotated tag points at a tag object, so the peeled commit is preferred; other references
    // fall back to their own target.
    roots.push_back(
        HistoryRoot{reference.full_name, reference.peeled_target.value_or(reference.target)});
  }

  // Only a blank query adds HEAD, and only if no root has its commit yet, as with a detached HEAD
  // away from every branch tip. An unborn HEAD yields no value and adds nothing.
  if (trim_unicode_space(query).empty()) {
    std::optional<std::string> head = VM_TRY(read_head_commit(path));
    if (head &&
        std::ranges::none_of(roots, [&](const HistoryRoot& root) { return root.target == *head; }))
      roots.push_back(HistoryRoot{"HEAD", *head});
  }

  // Sorting has to come first, as unique removes only equal neighbours.
  std::ranges::stable_sort(roots, compare_history_roots);
  auto duplicates = std::ranges::unique(roots);
  roots.erase(duplicates.begin(), duplicates.end());
  return roots;
}

}  // namespace vellumark
