/*
 * Works out the facts that location words are tested against: which remotes carry a reference,
 * whether a remote backs it and whether it exists only there. Three passes build the index: the
 * first collects the remote references and the remotes that carry each branch at each target, the
 * second marks what local branches follow, and the third writes the facts. Later lookups go by
 * full name and fall back to empty facts.
 */
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "reference_filter/reference_filter.h"

namespace vellumark {
namespace {

constexpr std::string_view kRemotesPrefix = "refs/remotes/";

struct RemoteSplit {
  std::string remote;
  std::string branch;
};

// "refs/remotes/origin/feature/x" is remote origin, branch feature/x.
std::optional<RemoteSplit> split_remote_reference(const ReferenceEntry& reference) {
  if (reference.kind != ReferenceKind::remote) return std::nullopt;
  std::string_view name(reference.full_name);
  if (!name.starts_with(kRemotesPrefix)) return std::nullopt;
  name.remove_prefix(kRemotesPrefix.size());
  std::size_t slash = name.find('/');
  // A name with no branch part, such as "refs/remotes/origin", gets no split and so ends up with
  // empty facts.
  if (slash == std::string_view::npos) return std::nullopt;
  return RemoteSplit{std::string(name.substr(0, slash)), std::string(name.substr(slash + 1))};
}

// The NUL keeps the parts apart: branch "a" with target "bc" and branch "ab" with target "c" give
// different keys.
std::string pair_key(std::string_view branch, std::string_view target) {
  std::string key(branch);
  key += '\0';
  key += target;
  return key;
}

}  // namespace

ReferenceFilterIndex index_references_for_filter(const std::vector<ReferenceEntry>& references) {
  std::vector<std::optional<RemoteSplit>> splits;
  splits.reserve(references.size());
  std::unordered_map<std::string, std::size_t> remote_lookup;
  std::unordered_map<std::string, std::unordered_set<std::string>> carriers;
  std::unordered_set<std::string> local_names;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const ReferenceEntry& reference = references[i];
    // Pushed for every reference, split or not, so that splits[i] belongs to references[i].
    splits.push_back(split_remote_reference(reference));
    if (reference.kind == ReferenceKind::branch) local_names.insert(reference.display_name);
    const auto& split = splits.back();
    if (!split) continue;
    // An upstream may be spelled in any of these ways. When two references share a spelling, the
    // later one wins.
    remote_lookup[reference.display_name] = i;
    remote_lookup[reference.full_name] = i;
    remote_lookup[split->remote + "/" + split->branch] = i;
    // If origin/main and fork/main have the same target, they share one key and the set {origin,
    // fork}; with different targets, each has its own set.
    carriers[pair_key(split->branch, reference.target)].insert(
        lowercase_reference_text(split->remote));
  }

  // An index returned from here has a split, because only split references enter remote_lookup;
  // the code below dereferences it untested.
  auto resolve_upstream = [&](const ReferenceEntry& reference) -> std::optional<std::size_t> {
    if (reference.kind != ReferenceKind::branch || !reference.upstream) return std::nullopt;
    auto found = remote_lookup.find(*reference.upstream);
    if (found == remote_lookup.end()) return std::nullopt;
    return found->second;
  };
  auto carrier_set = [&](std::size_t remote_index) {
    const ReferenceEntry& remote = references[remote_index];
    auto found = carriers.find(pair_key(splits[remote_index]->branch, remote.target));
    return found == carriers.end() ? std::unordered_set<std::string>{} : found->second;
  };

  std::unordered_set<std::string> followed;
  // A separate pass, since facts for a remote reference may be written before the local branch
  // that follows it is reached.
  for (const ReferenceEntry& reference : references) {
    if (auto upstream = resolve_upstream(reference)) {
      // Keyed by branch and target, not by full name: following origin/main also keeps fork/main
      // at the same target from counting as remote only.
      followed.insert(pair_key(splits[*upstream]->branch, references[*upstream].target));
    }
  }

  ReferenceFilterIndex index;
  for (std::size_t i = 0; i < references.size(); ++i) {
    const ReferenceEntry& reference = references[i];
    ReferenceLocationFacts facts;
    if (reference.kind == ReferenceKind::branch) {
      // Stays false for an upstream that cannot be resolved. A branch following another local
      // branch is thus neither without upstream nor backed by a remote.
      facts.local_without_upstream = !reference.upstream.has_value();
      if (auto upstream = resolve_upstream(reference)) {
        facts.remote_names = carrier_set(*upstream);
        facts.remote_backed = true;
      } else if (reference.upstream && !local_names.contains(*reference.upstream) &&
                 !reference.upstream->starts_with("refs/heads/")) {
        // An upstream whose tracking branch is gone still names its remote.
        std::string_view rest(*reference.upstream);
        if (rest.starts_with(kRemotesPrefix)) {
          rest.remove_prefix(kRemotesPrefix.size());
        } else if (rest.starts_with("remotes/")) {
          rest.remove_prefix(std::string_view("remotes/").size());
        }
        std::size_t slash = rest.find('/');
        if (slash != std::string_view::npos) {
          facts.remote_names.insert(lowercase_reference_text(rest.substr(0, slash)));
          facts.remote_backed = true;
        }
      }
    } else if (splits[i]) {
      facts.remote_names = carrier_set(i);
      facts.remote_backed = true;
      facts.remote_only = !followed.contains(pair_key(splits[i]->branch, reference.target));
    }
    index.insert_or_assign(reference.full_name, std::move(facts));
  }
  return index;
}

const ReferenceLocationFacts& reference_location_facts(const ReferenceFilterIndex* index,
                                                       const ReferenceEntry& reference) {
  // Static, because the function returns a reference that must outlive the call.
  static const ReferenceLocationFacts kNoFacts;
  if (index == nullptr) return kNoFacts;
  auto found = index->find(reference.full_name);
  return found == index->end() ? kNoFacts : found->second;
}

}  // namespace vellumark
