#include "history/history_call_opening.h"

#include "history/history_roots.h"
#include "libgit2/read_backend.h"
#include "repository/inspect_repository.h"

namespace vellumark {

Result<HistoryCallOpening> open_history_call(const std::filesystem::path& path) {
  bool libgit2_allowed = libgit2_is_read_backend();
  HistoryCallOpening opening;
  opening.snapshot = VM_TRY(inspect_repository_retrying(path));
  opening.candidate = choose_history_read_backend(path, libgit2_allowed);
  return opening;
}

Result<HistoryCallRoots> read_history_call_roots(const std::filesystem::path& path,
                                                 const std::string& query,
                                                 std::span<const std::string> pinned_branches) {
  HistoryCallRoots result;
  result.references = VM_TRY(query_references(path, std::string(query)));
  result.roots =
      VM_TRY(collect_history_roots(path, query, result.references.references, pinned_branches));
  return result;
}

}  // namespace vellumark
