/*
 * Asks one git batch run for all ids and takes the replies off its output in the order asked, so
 * each can be checked against its id.
 */
#include "history_actions/raw_commit_reads.h"

#include "git_command/git_runner.h"
#include "git_command/verbs/git_cat_file.h"
#include "history_actions/history_action_git.h"

namespace vellumark {

Result<std::map<std::string, RawCommit>> read_raw_commits(const std::filesystem::path& repository,
                                                          const std::vector<std::string>& ids) {
  std::string input;
  for (const std::string& id : ids) input += id + "\n";
  GitOutput output = VM_TRY(run_git_checked(batch_run(repository, input)));
  std::string_view rest = output.stdout_bytes;
  std::map<std::string, RawCommit> commits;
  for (const std::string& id : ids) {
    std::optional<BatchObject> object = parse_first_batch_object(rest);
    std::optional<RawCommit> raw;
    if (object && object->id == id && object->type == "commit")
      raw = parse_raw_commit(object->content);
    if (!raw) return std::unexpected(refusal("could not read commit " + id));
    commits.emplace(id, std::move(*raw));
    // The content points into rest, so its offset is the header's length; the extra one drops the
    // newline after the object. A 50-byte header with 200 bytes of content removes 251.
    rest.remove_prefix(static_cast<std::size_t>(object->content.data() - rest.data()) +
                       object->content.size() + 1);
  }
  return commits;
}

}  // namespace vellumark
