#pragma once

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

}  // namespace vellumark
