#include "commands/history/file_patch_commands.h"

#include "history/inspection/blame_lines.h"
#include "history/inspection/patch_records.h"
#include "history/inspection/patch_work.h"
#include "lib/credential_guidance.h"
#include "lib/try.h"
#include "records/argument_enums.h"

namespace vellumark {
namespace {

std::expected<PatchWhitespace, std::string> whitespace_argument(
    const records::ArgumentReader& args) {
  std::size_t variant = VM_TRY(args.enumeration(
      "whitespace", records::argument_enum(records::ArgumentEnum::PatchWhitespace)));
  return static_cast<PatchWhitespace>(variant);
}

CommandOutcome answer_file_patch(const Result<FilePatchResult>& result) {
  if (!result) return std::unexpected(app_error_to_ui_message(result.error()));
  CommandOutcome encoded = encode_file_patch_result(*result);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

CommandOutcome query_commit_file_patch(const CommandContext&, const records::ArgumentReader& args) {
  CommitFilePatchRequest request;
  request.path = VM_TRY(args.string("path"));
  request.commit = VM_TRY(args.string("commit"));
  request.parent = VM_TRY(args.optional_string("parent"));
  request.file_path = VM_TRY(args.string("filePath"));
  request.old_path = VM_TRY(args.optional_string("oldPath"));
  request.whitespace = VM_TRY(whitespace_argument(args));
  request.context_lines = VM_TRY(args.optional_u32("contextLines"));
  request.generation = VM_TRY(args.u64("generation"));
  return answer_file_patch(query_commit_file_patch_work(request));
}

CommandOutcome query_compare_file_patch(const CommandContext&,
                                        const records::ArgumentReader& args) {
  CompareFilePatchRequest request;
  request.path = VM_TRY(args.string("path"));
  request.base = VM_TRY(args.string("base"));
  request.target = VM_TRY(args.string("target"));
  request.file_path = VM_TRY(args.string("filePath"));
  request.old_path = VM_TRY(args.optional_string("oldPath"));
  request.whitespace = VM_TRY(whitespace_argument(args));
  request.context_lines = VM_TRY(args.optional_u32("contextLines"));
  request.generation = VM_TRY(args.u64("generation"));
  return answer_file_patch(query_compare_file_patch_work(request));
}

CommandOutcome query_line_blame(const CommandContext&, const records::ArgumentReader& args) {
  LineBlameRequest request;
  request.path = VM_TRY(args.string("path"));
  request.revision = VM_TRY(args.string("revision"));
  request.file_path = VM_TRY(args.string("filePath"));
  request.start_line = VM_TRY(args.u64("startLine"));
  request.end_line = VM_TRY(args.u64("endLine"));
  request.generation = VM_TRY(args.u64("generation"));
  Result<LineBlameResult> result = query_line_blame_work(request);
  if (!result) return std::unexpected(app_error_to_ui_message(result.error()));
  CommandOutcome encoded = encode_line_blame_result(*result);
  if (!encoded) return std::unexpected(records::json_error_text(encoded.error()));
  return encoded;
}

}  // namespace

std::vector<CommandHandler> file_patch_commands() {
  return {
      {"query_commit_file_patch", query_commit_file_patch},
      {"query_compare_file_patch", query_compare_file_patch},
      {"query_line_blame", query_line_blame},
  };
}

}  // namespace vellumark
