#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellumark {

// The non-empty pieces of NUL-separated output ("-z"), in order.
std::vector<std::string_view> nul_records(std::string_view output);

// The records of "log -z" output (stash and reflog lists too), a line feed git may put before a
// record dropped.
std::vector<std::string_view> log_records(std::string_view output);

// The lines of output, each without its "\n" and a "\r" before it; a last line without a line
// feed counts, an empty output has none.
std::vector<std::string_view> output_lines(std::string_view output);

// A date's seconds as git prints them ("%at", "%ct"): the digits the commit holds, or nothing
// where git reads no date there (one before 1970, written with a "-"). git shows that, and a
// date past what a time holds, as 1970-01-01: both are 0 here too, so that no read fails for
// one commit's date. An optional sign and digits are read as they stand; anything else is no
// date at all (none).
std::optional<std::int64_t> git_signed_seconds(std::string_view printed);
std::optional<std::uint64_t> git_unsigned_seconds(std::string_view printed);

}  // namespace vellumark
