#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellumark {

// The words of a line of git output, split at runs of Unicode white space; the line is valid
// UTF-8.
std::vector<std::string_view> split_unicode_words(std::string_view line);

// An unsigned decimal that fits in 64 bits, with one optional leading "+"; anything else
// (empty, a bare sign, another character, overflow) is none.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

// A signed decimal that fits in 64 bits, with one optional "+" or "-"; none otherwise.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text);

}  // namespace vellumark
