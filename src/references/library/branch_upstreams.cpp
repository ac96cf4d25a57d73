#include "references/library/branch_upstreams.h"

#include <utility>

#include "errors/try.h"
#include "libgit2/refusal.h"
#include "references/library/reference_library_reader.h"
#include "references/library/remote_fetch_refspecs.h"

namespace vellumark {
namespace {

using libgit2::acquire;
using libgit2::refuse;
using libgit2::refuse_with_library_error;

}  // namespace

Result<const std::vector<libgit2::Refspec>*> BranchUpstreams::fetch_refspecs(
    const std::string& name) {
  auto found = remotes_.find(name);
  if (found == remotes_.end())
    found = remotes_.emplace(name, read_remote_fetch_refspecs(config_, name)).first;
  if (!found->second) return std::unexpected(found->second.error());
  return &*found->second;
}

Result<std::string> BranchUpstreams::tracking_name(const std::string& remote_name,
                                                   const std::string& merge) {
  // A remote "." means the upstream is a local branch, named as it is.
  if (remote_name == ".") return merge;
  // The first fetch refspec whose source matches, as git_branch_upstream takes it.
  for (const libgit2::Refspec& refspec : *VM_TRY(fetch_refspecs(remote_name))) {
    if (!git_refspec_src_matches(refspec.get(), merge.c_str())) continue;
    libgit2::Buffer mapped;
    if (git_refspec_transform(mapped.get(), refspec.get(), merge.c_str()) != 0)
      return refuse_with_library_error();
    return std::string(mapped.text());
  }
  return refuse("No fetch refspec maps the upstream");
}

Result<std::string> BranchUpstreams::short_name(const std::string& branch) {
  libgit2::Buffer remote_name;
  libgit2::Buffer merge;
  // A remote that cannot be read counts as unset, as in git_branch_upstream.
  const bool has_remote = git_config_get_string_buf(remote_name.get(), config_,
                                                    ("branch." + branch + ".remote").c_str()) == 0;
  const int merge_code =
      git_config_get_string_buf(merge.get(), config_, ("branch." + branch + ".merge").c_str());
  if (!has_remote || *remote_name.text() == '\0' || merge_code != 0 || *merge.text() == '\0') {
    // Without a merge setting there is no upstream; with one, the upstream is unresolvable.
    if (merge_code == GIT_ENOTFOUND) return std::string();
    return refuse("The branch's upstream is not fully configured");
  }
  const std::string tracking = VM_TRY(tracking_name(remote_name.text(), merge.text()));
  libgit2::Reference upstream =
      VM_TRY(acquire<libgit2::Reference>(git_reference_lookup, repository_, tracking.c_str()));
  return strip_reference_namespace(git_reference_name(upstream.get()));
}

}  // namespace vellumark
