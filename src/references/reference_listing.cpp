#include "references/reference_listing.h"

#include <algorithm>
#include <array>

#include "errors/try.h"
#include "references/reference_backend_choice.h"
#include "references/reference_git_reader.h"
#include "repository/inspect_repository.h"

namespace vellumark {
namespace {

int kind_rank(ReferenceKind kind) { return static_cast<int>(kind); }

// "refs/heads/x" and "refs/remotes/r/x" give x; any other name stays as it is.
std::string_view branch_part_of(std::string_view full_name) {
  constexpr std::string_view kHeads = "refs/heads/";
  constexpr std::string_view kRemotes = "refs/remotes/";
  if (full_name.starts_with(kHeads)) return full_name.substr(kHeads.size());
  if (full_name.starts_with(kRemotes)) {
    std::string_view rest = full_name.substr(kRemotes.size());
    std::size_t slash = rest.find('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  }
  return full_name;
}

bool is_trunk_name(std::string_view branch) {
  static constexpr std::array<std::string_view, 6> kTrunks = {"main",    "master",      "trunk",
                                                              "develop", "development", "test"};
  return std::find(kTrunks.begin(), kTrunks.end(), branch) != kTrunks.end();
}

}  // namespace

void sort_references_for_listing(std::vector<ReferenceEntry>& references) {
  std::stable_sort(references.begin(), references.end(),
                   [](const ReferenceEntry& left, const ReferenceEntry& right) {
                     if (left.kind != right.kind)
                       return kind_rank(left.kind) < kind_rank(right.kind);
                     // std::string compares as unsigned bytes, a prefix first.
                     return left.display_name < right.display_name;
                   });
}

Result<std::vector<ReferenceEntry>> read_repository_references(
    const std::filesystem::path& repository) {
  return choose_reference_read_backend(repository);
}

std::vector<ReferenceEntry> filter_listed_references(std::vector<ReferenceEntry> references,
                                                     const ReferenceFilterIndex* index,
                                                     const ParsedReferenceFilter& filter) {
  std::vector<ReferenceEntry> kept;
  kept.reserve(references.size());
  for (ReferenceEntry& reference : references) {
    if (reference_matches_filter(filter, reference.kind, reference.display_name,
                                 reference_location_facts(index, reference))) {
      kept.push_back(std::move(reference));
    }
  }
  return kept;
}

std::vector<ReferenceEntry> filter_history_references(
    const std::vector<ReferenceEntry>& references, const ReferenceFilterIndex* index,
    const ParsedReferenceFilter& filter, const std::unordered_set<std::string>& commit_ids,
    const std::unordered_set<std::string>& branch_names) {
  std::vector<ReferenceEntry> kept;
  for (const ReferenceEntry& reference : references) {
    const ReferenceLocationFacts& facts = reference_location_facts(index, reference);
    if (index != nullptr && !reference_matches_location_terms(filter, facts)) continue;
    bool keep =
        reference_matches_focused_terms(filter, reference.kind, reference.display_name, facts) ||
        (reference.kind != ReferenceKind::tag && commit_ids.contains(reference.target)) ||
        (reference.kind == ReferenceKind::branch && branch_names.contains(reference.display_name));
    if (keep) kept.push_back(reference);
  }
  return kept;
}

std::vector<ReferenceEntry> collect_trunk_branch_references(
    const std::vector<ReferenceEntry>& references) {
  std::vector<ReferenceEntry> trunks;
  for (const ReferenceEntry& reference : references) {
    if (reference.kind == ReferenceKind::tag) continue;
    if (is_trunk_name(branch_part_of(reference.full_name))) trunks.push_back(reference);
  }
  return trunks;
}

void collect_trunk_branch_references(const std::vector<ReferenceEntry>& references,
                                     std::unordered_set<std::string>& targets) {
  for (const ReferenceEntry& reference : collect_trunk_branch_references(references)) {
    targets.insert(reference.target);
  }
}

Result<ReferenceQueryResult> query_references(const std::filesystem::path& repository,
                                              std::string_view query) {
  std::vector<ReferenceEntry> references = VM_TRY(read_repository_references(repository));
  ReferenceQueryResult result;
  result.query = std::string(query);
  result.total_references = references.size();
  for (const ReferenceEntry& reference : references) {
    if (reference.kind == ReferenceKind::branch) {
      result.local_branch_names.push_back(reference.display_name);
    }
  }
  ParsedReferenceFilter filter = parse_reference_filter(query);
  if (filter.active) {
    std::optional<ReferenceFilterIndex> index;
    if (filter.has_location_term()) index = index_references_for_filter(references);
    references = filter_listed_references(std::move(references), index ? &*index : nullptr, filter);
  }
  result.matched_references = references.size();
  result.references = std::move(references);
  result.parsed_terms = std::move(filter.terms);
  result.diagnostics = std::move(filter.diagnostics);
  return result;
}

Result<ReferenceQueryResult> query_repository_references_work(const std::filesystem::path& path,
                                                              std::string_view query) {
  RepositorySnapshot snapshot = VM_TRY(inspect_repository_retrying(path));
  return query_references(snapshot.path, query);
}

}  // namespace vellumark
