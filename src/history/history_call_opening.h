#pragma once

// The opening every history command shares: the read backend, the repository snapshot, the
// libgit2 candidate, and then the references and roots of the filter text.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "errors/try.h"
#include "history/history_commit.h"
#include "history/library/history_read_candidate.h"
#include "references/reference_listing.h"
#include "repository/call_context.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct HistoryCallOpening {
  RepositorySnapshot snapshot;
  std::optional<HistoryReadCandidate> candidate;
  HistoryReadCandidate* reader() { return candidate ? &*candidate : nullptr; }
};

// The call's snapshot and the history reader of its repository.
Result<HistoryCallOpening> open_history_call(const CallContext& call);

struct HistoryCallRoots {
  ReferenceQueryResult references;
  std::vector<HistoryRoot> roots;
  // Tags whose peeled object was taken unread (see `DecorationReferences`).
  std::vector<std::string> unconfirmed_peels;
};

// Which references a call reads: the whole listing, or for a page without a filter text only
// what its decorations take, so that the tags' objects are read only for the tags it shows
// (the caller then confirms them with `shown_tag_peels_hold`).
enum class CallReferences { listing, decorations };

Result<HistoryCallRoots> read_history_call_roots(const CallContext& call, const std::string& query,
                                                 std::span<const std::string> pinned_branches,
                                                 CallReferences wanted = CallReferences::listing);

// Whether the decorations of `commits`, read as `roots` holds the references, are those the
// whole listing gives: each tag they show whose peeled commit was taken unread is confirmed.
bool call_decorations_hold(const CallContext& call, const HistoryCallRoots& roots,
                           std::span<const HistoryCommit> commits);

// A call's answer read with the decorations reading first, and again with the whole listing
// when `read` answers nothing, as it does where `call_decorations_hold` fails.
template <typename Answer, typename Read>
Result<Answer> read_decorations_first(Read&& read) {
  std::optional<Answer> answer = VM_TRY(read(CallReferences::decorations));
  if (!answer) answer = VM_TRY(read(CallReferences::listing));
  // With the whole listing no tag is left to confirm, so there is an answer.
  return std::move(*answer);
}

}  // namespace vellumark
