#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "records/value_decoding.h"

namespace vellumark::records {

// What a text value may hold before it reaches any work: at most `max_bytes` bytes, and NUL
// bytes and line breaks only where the rule allows them. The command contract gives each
// argument key its rule (src/records/argument_types.tsv).
struct TextRule {
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  bool nul_allowed = true;
  bool line_breaks_allowed = true;
};

// No limit: records read from the program's own files.
inline constexpr TextRule kAnyText{};

// "`path` is longer than 4096 bytes", "`path` contains a NUL byte", "`commit` contains a line
// break": the message names the key, never the value.
Decoded<void> check_text(std::string_view key, std::string_view text, const TextRule& rule);

// A decoder of one string that also keeps `rule` for `key`.
inline auto ruled_text(Decoded<std::string> (*decode)(const JsonNode&), std::string_view key,
                       const TextRule& rule) {
  return [decode, key, &rule](const JsonNode& node) -> Decoded<std::string> {
    auto text = decode(node);
    if (!text) return text;
    if (auto kept = check_text(key, *text, rule); !kept) return std::unexpected(kept.error());
    return text;
  };
}

}  // namespace vellumark::records
