#pragma once

#include <cstdint>

namespace vellumark {

// Once a git refused porcelain v2, status reads go straight to v1 until tool detection is
// reset: either reset_porcelain_v1_fallback, or advancing the tool configuration generation
// (what saving a git path and a refreshed compatibility query do), which the flag is bound to.
bool porcelain_v1_fallback_active();
bool porcelain_v1_fallback_holds_for(std::uint64_t generation);
void note_porcelain_v1_fallback(std::uint64_t generation);
void reset_porcelain_v1_fallback();

}  // namespace vellumark
