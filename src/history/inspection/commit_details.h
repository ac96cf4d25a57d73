#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "history/commit_person.h"
#include "history/inspection/changed_file.h"
#include "repository/call_context.h"

namespace vellumark {

// git's signature verdict: its letter (empty when git gave none), the signer and the key.
struct CommitSignature {
  std::string status;
  std::optional<std::string> signer;
  std::optional<std::string> key;
  bool operator==(const CommitSignature&) const = default;
};

struct CommitDetails {
  std::string id;
  std::string short_id;
  std::vector<std::string> parents;
  std::optional<std::string> compared_parent;
  CommitPerson author;
  CommitPerson committer;
  std::string subject;
  std::string body;
  std::optional<std::string> notes;
  CommitSignature signature;
  std::vector<ChangedFile> files;
  std::uint64_t additions = 0;
  std::uint64_t deletions = 0;
};

struct CommitDetailsResult {
  std::uint32_t contract_version = 1;
  std::uint64_t generation = 0;
  CommitDetails commit;
};

// One commit of the call's repository against its chosen parent: metadata and signature from
// git, files and note from libgit2 when the read backend allows and libgit2 accepts, from git
// otherwise.
Result<CommitDetailsResult> load_commit_details(const CallContext& call, std::string_view commit,
                                                const std::optional<std::string>& parent,
                                                std::uint64_t generation);

// The same with the backend decision made by the caller.
Result<CommitDetailsResult> load_commit_details_at(const CallContext& call, std::string_view commit,
                                                   const std::optional<std::string>& parent,
                                                   std::uint64_t generation, bool libgit2_allowed);

// The difference from base to target as one synthetic commit: the target's people and times,
// the base as its only parent, no note and no signature.
Result<CommitDetailsResult> load_compare_diff_details(const CallContext& call,
                                                      std::string_view base,
                                                      std::string_view target,
                                                      std::uint64_t generation);

// The comparison as the merge plans use it.
Result<CommitDetailsResult> load_merge_diff_details(const CallContext& call, std::string_view base,
                                                    std::string_view target,
                                                    std::uint64_t generation);

// The commit details for the change previews of other actions; asks the read backend itself.
Result<CommitDetailsResult> load_commit_details_for_action(const CallContext& call,
                                                           std::string_view commit,
                                                           const std::optional<std::string>& parent,
                                                           std::uint64_t generation);

}  // namespace vellumark
