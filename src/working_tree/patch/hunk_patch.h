#pragma once

// One hunk of a side diff: found again by its position, checked against the fingerprint the
// interface computed over the hunk it showed, and cut out as a patch of its own for git apply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/diff_parser.h"

namespace vellumark {

// 32-bit FNV-1a of the bytes.
std::uint32_t fnv1a_32(std::string_view bytes);

// The number in lower-case base 36, most significant digit first; "0" for zero.
std::string base36_text(std::uint32_t value);

// The fingerprint of the hunk at `position` (0 for the first "hunk" line): FNV-1a of its
// header's content and "\n", then each body line as kind, NUL, content, NUL, line ending, the
// lines joined by "\n"; written in base 36. The interface computes the same text.
Result<std::string> hunk_fingerprint(const std::vector<PatchLine>& lines, std::size_t position);

// The offsets of the raw lines that start a hunk ("@@ " and more), in order.
std::vector<std::size_t> find_hunk_starts(std::string_view diff);

// The diff's header followed by the hunk at `position`, byte for byte as git wrote them.
Result<std::string> extract_single_hunk_patch(std::string_view diff, std::size_t position);

}  // namespace vellumark
