/*
 * Pairs the libgit2 reader with the git reader, both given the same arguments, and returns what
 * the chosen one lists.
 */
#include "references/reference_backend_choice.h"

#include "libgit2/read_backend.h"
#include "libgit2/two_roads.h"
#include "references/library/reference_library_reader.h"

namespace vellumark {

Result<std::vector<ReferenceEntry>> choose_reference_read_backend(
    const std::filesystem::path& repository, const RemoteTagLookup& remote_tags) {
  static constexpr libgit2::ReadRecord kRecord{.kind = "reference_read_backend"};
  // Both readers capture the arguments by reference, so neither may outlive this call.
  return libgit2::read_two_roads(
      libgit2_is_read_backend(), kRecord,
      [&] { return read_references_with_libgit2(repository, remote_tags); },
      [&] { return read_references_with_git(repository, remote_tags); });
}

}  // namespace vellumark
