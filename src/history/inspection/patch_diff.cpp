/*
 * Runs git for one file's diff and turns the output into a patch record. run_file_diff builds the
 * arguments and collects the bytes up to a cap; read_patch_text takes such bytes with their
 * over-cap flag, looks for a binary notice and parses the lines. Output past the cap is a normal
 * result marked as truncated, not an error.
 */
#include "history/inspection/patch_diff.h"

#include <algorithm>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_commit_diff.h"
#include "history/inspection/diff_parser.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

// Unset gives 3, 0 stays 0, and 250,000 is lowered to 100,000.
std::uint32_t capped_context_lines(const std::optional<std::uint32_t>& context_lines) {
  return std::min(context_lines.value_or(kDefaultContextLines), kMaxContextLines);
}

}  // namespace

std::vector<std::string> file_diff_arguments(const FileDiffRequest& request) {
  // The two enums list the same modes in the same order.
  return commit_patch_arguments({.commit = request.commit,
                                 .parent = request.parent,
                                 .path = request.file_path,
                                 .old_path = request.old_path,
                                 .whitespace = static_cast<DiffWhitespace>(request.whitespace),
                                 .context_lines = capped_context_lines(request.context_lines)});
}

Result<FileDiffOutput> run_file_diff(const std::filesystem::path& repository,
                                     const FileDiffRequest& request) {
  GitRun run = repository_run(repository, file_diff_arguments(request));
  run.stdout_limit = kPatchTextCapBytes;
  GitOutput output = VM_TRY(run_git(run));
  // Tested before the exit status: git is stopped once it passes the limit, so its status then
  // says nothing about the diff, and a large file would otherwise be reported as a failure.
  if (output.stdout_over_limit) return FileDiffOutput{std::move(output.stdout_bytes), true};
  if (!output.succeeded()) return std::unexpected(git_stderr_failure(output));
  return FileDiffOutput{std::move(output.stdout_bytes), false};
}

bool read_patch_text(FilePatch& patch, std::string_view bytes, bool over_cap) {
  patch.byte_count = bytes.size();
  patch.truncated = over_cap || bytes.size() > kPatchTextCapBytes;
  // The cut may fall inside a multi-byte character; the lossy conversion replaces the broken end
  // instead of failing.
  std::string text =
      text::to_utf8_lossy(bytes.substr(0, std::min(bytes.size(), kPatchTextCapBytes)));
  // Worked out even for cut text, since the notice stands in the header at the front. A truncated
  // binary patch is thus marked binary and not as having cut content.
  patch.binary = detect_binary_patch(text);
  if (patch.truncated) {
    patch.content_truncated = !patch.binary;
    return false;
  }
  patch.lines = parse_diff_lines(text);
  return !patch.binary;
}

bool path_holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

AppError path_with_nul_error() { return AppError::refused("file path contains a NUL byte"); }

bool detect_binary_patch(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed leaves the rest empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // git tells of a binary file in the header; from the first hunk on, every line is the
    // file's own text, which may read "Binary files ..." too.
    if (line.starts_with("@@")) return false;
    line.remove_prefix(leading_unicode_space(line));
    if (line.starts_with("Binary files ") || line.starts_with("Binary file ") ||
        line.starts_with("GIT binary patch"))
      return true;
  }
  return false;
}

}  // namespace vellumark
