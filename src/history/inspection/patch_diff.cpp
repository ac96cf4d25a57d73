#include "history/inspection/patch_diff.h"

#include <algorithm>

#include "git_command/git_runner.h"
#include "git_command/verbs/git_diff_working_tree.h"
#include "history/inspection/diff_parser.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark {
namespace {

std::string context_argument(const std::optional<std::uint32_t>& context_lines) {
  std::uint32_t lines = std::min(context_lines.value_or(kDefaultContextLines), kMaxContextLines);
  return "--unified=" + std::to_string(lines);
}

}  // namespace

std::vector<std::string> file_diff_arguments(const FileDiffRequest& request) {
  std::vector<std::string> arguments = {"-c", "diff.suppressBlankEmpty=false"};
  if (request.parent) {
    arguments.insert(arguments.end(), {"diff", "--no-ext-diff", "--no-color", "-M", "-C"});
  } else {
    arguments.insert(arguments.end(), {"diff-tree", "--root", "--no-commit-id", "-r", "-p",
                                       "--no-ext-diff", "--no-color", "-M", "-C"});
  }
  arguments.push_back(context_argument(request.context_lines));
  GitArguments pins = patch_form_pins();
  arguments.insert(arguments.end(), pins.begin(), pins.end());
  // Both revisions are full ids that git itself resolved, never the interface's own text.
  if (request.parent) arguments.push_back(*request.parent);
  arguments.push_back(request.commit);
  // The two enums list the same modes in the same order.
  append_whitespace_and_pathspecs(arguments, static_cast<DiffWhitespace>(request.whitespace),
                                  request.file_path, request.old_path);
  return arguments;
}

Result<FileDiffOutput> run_file_diff(const std::filesystem::path& repository,
                                     const FileDiffRequest& request) {
  GitRun run = repository_run(repository, file_diff_arguments(request));
  run.stdout_limit = kPatchTextCapBytes;
  GitOutput output = VM_TRY(run_git(run));
  if (output.stdout_over_limit) return FileDiffOutput{std::move(output.stdout_bytes), true};
  if (!output.succeeded()) return std::unexpected(git_stderr_failure(output));
  return FileDiffOutput{std::move(output.stdout_bytes), false};
}

bool read_patch_text(FilePatch& patch, std::string_view bytes, bool over_cap) {
  patch.byte_count = bytes.size();
  patch.truncated = over_cap || bytes.size() > kPatchTextCapBytes;
  std::string text =
      text::to_utf8_lossy(bytes.substr(0, std::min(bytes.size(), kPatchTextCapBytes)));
  patch.binary = detect_binary_patch(text);
  if (patch.truncated) {
    patch.content_truncated = !patch.binary;
    return false;
  }
  patch.lines = parse_diff_lines(text);
  return !patch.binary;
}

bool path_holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

AppError path_with_nul_error() { return AppError::git_failed("file path contains a NUL byte"); }

bool detect_binary_patch(std::string_view text) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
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
