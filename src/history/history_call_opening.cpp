/*
 * Gathers what a history command needs before it walks: the snapshot, a reader candidate, the
 * references and the roots. The references are read anew on each call, while the roots are kept in
 * the repository's cache under the filter text, the pinned branches and the repository's stamp. A
 * caller that asked for decorations only has to check the commits it shows with
 * `call_decorations_hold` before it trusts their tags.
 */
#include "history/history_call_opening.h"

#include <unordered_set>

#include "history/history_roots.h"
#include "libgit2/read_backend.h"
#include "repository/repository_stamp.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

// Roots of a repository's filter texts in its open tabs, in its caches.
struct KeptRoots {
  // At most 32 sets of roots, with a weight budget of 16 MiB (16 times 2 to the 20th).
  static constexpr std::size_t kKept = 32;
  static constexpr std::size_t kBudgetBytes = 16u << 20;
  StampedCache<std::vector<HistoryRoot>> roots{kKept, kBudgetBytes};
};

// The NUL before each branch keeps lists apart: the branches "a", "b" and the single branch "ab"
// give different keys. Order counts too.
std::string roots_key(const std::string& query, std::span<const std::string> pinned_branches) {
  std::string key = query;
  for (const std::string& branch : pinned_branches) {
    key += '\0';
    key += branch;
  }
  return key;
}

}  // namespace

Result<HistoryCallOpening> open_history_call(const CallContext& call) {
  bool libgit2_allowed = libgit2_is_read_backend();
  HistoryCallOpening opening;
  opening.snapshot = VM_TRY(call.snapshot());
  opening.candidate = choose_history_read_backend(call.repository(), libgit2_allowed);
  return opening;
}

bool call_decorations_hold(const CallContext& call, const HistoryCallRoots& roots,
                           std::span<const HistoryCommit> commits) {
  if (roots.unconfirmed_peels.empty()) return true;
  std::unordered_set<std::string> shown;
  for (const HistoryCommit& commit : commits) shown.insert(commit.id);
  return shown_tag_peels_hold(call, roots.references.references, roots.unconfirmed_peels, shown);
}

Result<HistoryCallRoots> read_history_call_roots(const CallContext& call, const std::string& query,
                                                 std::span<const std::string> pinned_branches,
                                                 CallReferences wanted) {
  const std::filesystem::path& path = call.repository();
  // The roots depend on the references, HEAD and the configuration alone (an author word's
  // walk reads commits, which never change): kept until the repository's stamp moves. The
  // stamp comes first, so that references read after a change never pass for older ones.
  std::optional<RepositoryLocation> location = locate_repository(path);
  // Without a stamp the roots are neither looked up nor stored, only collected.
  std::optional<RepositoryStamp> stamp;
  if (location) stamp = stamp_repository(*location, *call.cache());
  HistoryCallRoots result;
  // The short reading serves only a blank filter text. On the other path `unconfirmed_peels` stays
  // empty, so `call_decorations_hold` answers true at once.
  if (wanted == CallReferences::decorations && trim_unicode_space(query).empty()) {
    DecorationReferences read = VM_TRY(read_decoration_references(call));
    result.references = filter_reference_listing(std::move(read.references), query);
    result.unconfirmed_peels = std::move(read.unconfirmed_peels);
  } else {
    result.references = VM_TRY(query_references(path, *call.cache(), std::string(query)));
  }
  std::string key = roots_key(query, pinned_branches);
  std::shared_ptr<KeptRoots> kept_roots = call.cache()->get<KeptRoots>();
  if (stamp) {
    if (std::shared_ptr<const std::vector<HistoryRoot>> kept =
            kept_roots->roots.find(key, *stamp)) {
      // Copied, because the kept list is shared with other calls.
      result.roots = *kept;
      return result;
    }
  }
  result.roots = VM_TRY(collect_history_roots(path, *call.cache(), query,
                                              result.references.references, pinned_branches));
  if (stamp) {
    // An estimate of 256 bytes a root: 10 roots under a key of 20 bytes weigh 2581. The added 1
    // keeps the weight above zero.
    std::size_t weight = result.roots.size() * 256 + key.size() + 1;
    kept_roots->roots.store(key, std::move(*stamp),
                            std::make_shared<const std::vector<HistoryRoot>>(result.roots), weight);
  }
  return result;
}

}  // namespace vellumark
