#pragma once

// One owner per kind of libgit2 handle; nothing else frees them.

#include <memory>
#include <utility>

#include <git2.h>

#include "errors/app_error.h"
#include "libgit2/refusal.h"

namespace vellumark::libgit2 {

template <typename T, void (*Free)(T*)>
struct HandleDeleter {
  void operator()(T* handle) const { Free(handle); }
};

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, HandleDeleter<T, Free>>;

// A repository handle owns its repository, or borrows the one a shared scope keeps open
// (`shared_repository.h`).
struct RepositoryDeleter {
  bool owned = true;
  void operator()(git_repository* repository) const {
    if (owned) git_repository_free(repository);
  }
};
using Repository = std::unique_ptr<git_repository, RepositoryDeleter>;
using Config = Owned<git_config, git_config_free>;
using ConfigIterator = Owned<git_config_iterator, git_config_iterator_free>;
using ConfigEntry = Owned<git_config_entry, git_config_entry_free>;
using Reference = Owned<git_reference, git_reference_free>;
using ReferenceIterator = Owned<git_reference_iterator, git_reference_iterator_free>;
using Index = Owned<git_index, git_index_free>;
using StatusList = Owned<git_status_list, git_status_list_free>;
using Object = Owned<git_object, git_object_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using Blob = Owned<git_blob, git_blob_free>;
using Tag = Owned<git_tag, git_tag_free>;
using Odb = Owned<git_odb, git_odb_free>;
using Diff = Owned<git_diff, git_diff_free>;
using Patch = Owned<git_patch, git_patch_free>;
using Note = Owned<git_note, git_note_free>;
using Revwalk = Owned<git_revwalk, git_revwalk_free>;
using Refspec = Owned<git_refspec, git_refspec_free>;

// A git_buf the library filled; disposed of with it.
class Buffer {
 public:
  Buffer() = default;
  ~Buffer() { git_buf_dispose(&buf_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  git_buf* get() { return &buf_; }
  const char* text() const { return buf_.ptr ? buf_.ptr : ""; }

 private:
  git_buf buf_ = GIT_BUF_INIT;
};

// Calls a libgit2 function that makes a handle through its first argument and owns the result;
// a failure is a refusal with libgit2's message.
template <typename Handle, typename... Parameters, typename... Arguments>
Result<Handle> acquire(int (*make)(typename Handle::pointer*, Parameters...),
                       Arguments&&... arguments) {
  typename Handle::pointer raw = nullptr;
  if (make(&raw, std::forward<Arguments>(arguments)...) != 0) return refuse_with_library_error();
  return Handle(raw);
}

// libgit2 is set up once for the process and kept for its life.
void ensure_initialized();

}  // namespace vellumark::libgit2
