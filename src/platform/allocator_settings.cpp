#include "platform/allocator_settings.h"

#include <malloc.h>

namespace vellumark::platform {

void return_large_blocks_when_freed() {
  constexpr int kLargeBlock = 256 * 1024;
  // Setting the bound at all keeps glibc from moving it.
  (void)::mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}

}  // namespace vellumark::platform
