#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/inspection/patch_records.h"

namespace vellumark {

// The most of git's diff output a file patch parses and shows.
inline constexpr std::size_t kPatchTextCapBytes = 524'288;
inline constexpr std::uint32_t kDefaultContextLines = 3;
inline constexpr std::uint32_t kMaxContextLines = 100'000;

// What a file diff asks of git: the new side, the old side (none: the commit against nothing),
// the file's path on each side and how the patch is drawn.
struct FileDiffRequest {
  std::string commit;
  std::optional<std::string> parent;
  std::string file_path;
  std::optional<std::string> old_path;
  PatchWhitespace whitespace = PatchWhitespace::Show;
  std::optional<std::uint32_t> context_lines;
};

// git's diff output, read no further than one byte past the cap.
struct FileDiffOutput {
  std::string bytes;
  bool over_cap = false;
};

// Every argument after the repository arguments. The output format is pinned against the user's
// configuration: no colour, external diff or text conversion, "a/" and "b/" prefixes, blank
// context lines kept, submodules as commit lines, paths from the top of the repository.
std::vector<std::string> file_diff_arguments(const FileDiffRequest& request);

// One git run, outside the operation log. GitUnavailable when git cannot run; GitFailed with
// git's trimmed standard error when it fails. Past the cap git is stopped.
Result<FileDiffOutput> run_file_diff(const std::filesystem::path& repository,
                                     const FileDiffRequest& request);

// Fills the patch from git's diff output: its size, whether it passed the cap or tells of a
// binary file, and its lines when it is within the cap. True when the patch is text within the
// cap, so that its blame and contents are wanted too.
bool read_patch_text(FilePatch& patch, std::string_view bytes, bool over_cap);

// A path from the interface that holds a NUL byte would reach git cut short, naming another
// file: it is refused with this error instead.
bool path_holds_nul(std::string_view path);
AppError path_with_nul_error();

// True when a header line of the text (one before the first hunk), leading white space
// aside, begins with "Binary files ", "Binary file " or "GIT binary patch".
bool detect_binary_patch(std::string_view text);

}  // namespace vellumark
