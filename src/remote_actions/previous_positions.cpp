#include "remote_actions/previous_positions.h"

#include <git2.h>

#include "errors/try.h"
#include "lib/in_parallel.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/read_backend.h"
#include "libgit2/refusal.h"
#include "libgit2/repository_checks.h"
#include "libgit2/two_roads.h"
#include "remote_actions/remote_action_steps.h"

namespace vellumark {
namespace {

using Reflog = libgit2::Owned<git_reflog, git_reflog_free>;

Result<PreviousPositions> read_with_libgit2(const std::filesystem::path& repository,
                                            const std::vector<std::string>& references) {
  libgit2::Repository opened = VM_TRY(libgit2::open_repository_for_read(repository));
  PreviousPositions positions;
  for (const std::string& reference : references) {
    // A reference without a reflog reads as an empty one.
    Reflog reflog =
        VM_TRY(libgit2::acquire<Reflog>(git_reflog_read, opened.get(), reference.c_str()));
    // Newest first, as git answers "@{1}": where the second newest entry left the reference;
    // with one entry, where that entry found it, unless the entry created it.
    std::optional<std::string> previous;
    std::size_t count = git_reflog_entrycount(reflog.get());
    if (count > 0) {
      const git_reflog_entry* entry = git_reflog_entry_byindex(reflog.get(), count >= 2 ? 1 : 0);
      if (entry == nullptr) return libgit2::refuse("Unreadable reflog entry");
      const git_oid* id =
          count >= 2 ? git_reflog_entry_id_new(entry) : git_reflog_entry_id_old(entry);
      if (!git_oid_is_zero(id)) previous = libgit2::object_id_text(*id);
    }
    positions[reference] = std::move(previous);
  }
  return positions;
}

// git answers one revision a run, and a one-entry creation reflog ends any batch of them, so
// the runs go side by side.
Result<PreviousPositions> read_with_git(const std::filesystem::path& repository,
                                        const std::vector<std::string>& references) {
  std::vector<std::optional<std::string>> answers =
      VM_TRY(answers_in_parallel(references.size(), kMostGitReadsAtOnce, [&](std::size_t i) {
        return resolve_optional_revision(repository, references[i] + "@{1}");
      }));
  PreviousPositions positions;
  for (std::size_t i = 0; i < references.size(); ++i) {
    positions[references[i]] = std::move(answers[i]);
  }
  return positions;
}

}  // namespace

Result<PreviousPositions> read_previous_positions(const std::filesystem::path& repository,
                                                  const std::vector<std::string>& references) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "previous_positions_read_backend"};
  return libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord, [&] { return read_with_libgit2(repository, references); },
      [&] { return read_with_git(repository, references); });
}

}  // namespace vellumark
