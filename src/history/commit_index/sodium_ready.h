#pragma once

// libsodium made ready before the commit index's checksums use it.

#include <sodium.h>

namespace vellumark {

// Picks libsodium's fastest hash code; safe to call from any thread, any number of times.
inline void ready_sodium() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

}  // namespace vellumark
