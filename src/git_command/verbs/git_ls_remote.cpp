/*
 * Builds the "ls-remote" runs for tags and for one branch head. The options come first, then "--",
 * the remote and the refs, an order git relies on to tell them apart.
 */
#include "git_command/verbs/git_ls_remote.h"

namespace vellumark {
namespace {

GitArguments upload_pack(bool pinned) {
  // The option overrides an upload-pack program configured for the remote.
  if (pinned) return {"--upload-pack=git-upload-pack"};
  return {};
}

}  // namespace

GitRun remote_tag_refs_run(const std::filesystem::path& repository, const std::string& remote,
                           std::span<const std::string> references, bool pinned_upload_pack) {
  GitArguments options = upload_pack(pinned_upload_pack);
  options.insert(options.end(), {"--refs", "--tags", "--", remote});
  options.insert(options.end(), references.begin(), references.end());
  return repository_run(repository, "ls-remote", std::move(options));
}

GitRun remote_tags_run(const std::filesystem::path& repository, const std::string& remote,
                       bool pinned_upload_pack) {
  GitArguments options = upload_pack(pinned_upload_pack);
  options.insert(options.end(), {"--tags", "--", remote});
  return repository_run(repository, "ls-remote", std::move(options));
}

GitArguments remote_branch_head_arguments(const std::string& remote, const std::string& branch) {
  // Git matches a pattern against the tail of ref names, so a bare "main" would also find
  // "refs/heads/team/main"; the full name avoids that.
  return {"ls-remote", "--heads", "--", remote, "refs/heads/" + branch};
}

GitRun remote_branch_head_run(const std::filesystem::path& repository, const std::string& remote,
                              const std::string& branch) {
  return repository_run(repository, remote_branch_head_arguments(remote, branch));
}

}  // namespace vellumark
