#include "commands/history/file_patch_commands.h"

#include "commands/command_reply.h"
#include "errors/try.h"
#include "history/inspection/blame_lines.h"
#include "history/inspection/patch_records.h"
#include "history/inspection/patch_work.h"
#include "records/argument_enums.h"

namespace vellumark {
namespace {

std::expected<PatchWhitespace, std::string> whitespace_argument(
    const records::ArgumentReader& args) {
  std::size_t variant = VM_TRY(args.enumeration(
      "whitespace", records::argument_enum(records::ArgumentEnum::PatchWhitespace)));
  return static_cast<PatchWhitespace>(variant);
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
  return reply_with(query_commit_file_patch_work(request), encode_file_patch_result);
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
  return reply_with(query_compare_file_patch_work(request), encode_file_patch_result);
}

CommandOutcome query_line_blame(const CommandContext&, const records::ArgumentReader& args) {
  LineBlameRequest request;
  request.path = VM_TRY(args.string("path"));
  request.revision = VM_TRY(args.string("revision"));
  request.file_path = VM_TRY(args.string("filePath"));
  request.start_line = VM_TRY(args.u64("startLine"));
  request.end_line = VM_TRY(args.u64("endLine"));
  request.generation = VM_TRY(args.u64("generation"));
  return reply_with(query_line_blame_work(request), encode_line_blame_result);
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
