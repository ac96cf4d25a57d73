#pragma once

#include <memory>

#include <git2.h>

namespace vellumark::libgit2 {

// One owner per kind of libgit2 handle; nothing else frees them.
template <typename T, void (*Free)(T*)>
struct HandleDeleter {
  void operator()(T* handle) const { Free(handle); }
};

using Repository =
    std::unique_ptr<git_repository, HandleDeleter<git_repository, git_repository_free>>;
using Config = std::unique_ptr<git_config, HandleDeleter<git_config, git_config_free>>;
using Reference = std::unique_ptr<git_reference, HandleDeleter<git_reference, git_reference_free>>;
using ReferenceIterator =
    std::unique_ptr<git_reference_iterator,
                    HandleDeleter<git_reference_iterator, git_reference_iterator_free>>;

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

// libgit2 is set up once for the process and kept for its life.
void ensure_initialized();

}  // namespace vellumark::libgit2
