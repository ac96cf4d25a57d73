#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/diff_parser.h"

namespace vellumark {

// A file's text as its lines, each keeping its own "\n" or "\r\n" (only the last may have
// none), so that joining them gives the bytes back. Only UTF-8 text is split.
Result<std::vector<std::string>> split_file_lines(std::string_view bytes);

// Every line of a file as an unchanged patch line numbered the same on both sides.
Result<std::vector<PatchLine>> file_bytes_to_context_lines(std::string_view bytes);

}  // namespace vellumark
