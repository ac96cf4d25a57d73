// The libgit2 road of a commit's id, parents and signature header. It answers only for a full
// commit id in a repository whose commits git reads as they are stored (no shallow, grafted or
// replaced history), and declines everything else, so git can answer instead.
#include <string>
#include <string_view>

#include <git2.h>

#include "history/inspection/commit_metadata.h"
#include "history/inspection/commit_resolution.h"
#include "libgit2/handles.h"
#include "libgit2/objects.h"
#include "libgit2/repository_checks.h"

namespace vellumark {
namespace {

using libgit2::refuse;

Result<libgit2::Commit> lookup_stored_commit(git_repository* repository,
                                             std::string_view revision) {
  VM_TRY(libgit2::require_sha1_objects(repository));
  VM_TRY(libgit2::refuse_rewritten_history(repository, "Shallow or grafted history requires CLI"));
  VM_TRY(libgit2::refuse_replacement_objects(repository, "Replacement objects require CLI"));
  // A tag's id, a missing object or a shorter name is left to git and its own message.
  return libgit2::lookup_full_commit_id(repository, revision);
}

// git reads a signature from the header of that name and from its SHA-256 twin.
bool header_names_signature(std::string_view header) {
  while (!header.empty()) {
    std::size_t end = header.find('\n');
    std::string_view line = header.substr(0, end);
    if (line.starts_with("gpgsig")) return true;
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
  }
  return false;
}

}  // namespace

Result<CommitWithParents> read_commit_and_parents_library(const std::filesystem::path& path,
                                                          std::string_view revision) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  libgit2::Commit commit = VM_TRY(lookup_stored_commit(repository.get(), revision));
  CommitWithParents answer;
  answer.id = libgit2::object_id_text(*git_commit_id(commit.get()));
  unsigned int count = git_commit_parentcount(commit.get());
  answer.parents.reserve(count);
  for (unsigned int index = 0; index < count; ++index) {
    const git_oid* parent = git_commit_parent_id(commit.get(), index);
    if (!parent) return libgit2::refuse_with_library_error();
    answer.parents.push_back(libgit2::object_id_text(*parent));
  }
  return answer;
}

Result<bool> commit_header_names_signature_library(const std::filesystem::path& path,
                                                   std::string_view revision) {
  libgit2::Repository repository = VM_TRY(libgit2::open_repository_for_read(path));
  libgit2::Commit commit = VM_TRY(lookup_stored_commit(repository.get(), revision));
  const char* header = git_commit_raw_header(commit.get());
  if (!header) return refuse("Commit header unreadable");
  return header_names_signature(header);
}

}  // namespace vellumark
