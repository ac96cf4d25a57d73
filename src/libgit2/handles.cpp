#include "libgit2/handles.h"

#include <mutex>

namespace vellumark::libgit2 {

void ensure_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { git_libgit2_init(); });
}

}  // namespace vellumark::libgit2
