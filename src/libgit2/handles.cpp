#include "libgit2/handles.h"

#include <mutex>

namespace vellumark::libgit2 {

void ensure_initialized() {
  static std::once_flag once;
  std::call_once(once, [] {
    git_libgit2_init();
    // git does not hash the objects it reads again either; checking every blob and commit
    // read doubled the cost of counting lines and of walking history.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  });
}

}  // namespace vellumark::libgit2
