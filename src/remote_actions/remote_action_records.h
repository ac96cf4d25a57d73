/*
 * Two plain structs hold what is worked out for a pull or a push, and a constexpr
 * record_description overload for each pairs its members with the camelCase names of the written
 * record. The records::Tag argument picks the overload, so a struct and its description must
 * change together: a member missing from the description is missing from the record. The constant
 * contractVersion has no member behind it.
 */
#pragma once

// The plans of a pull and a push of the current branch, described once for the one writer and
// the interface's types. The commands that change something answer RemoteActionResult.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/record_fields.h"

namespace vellumark {

struct PullPlan {
  std::string branch;
  std::string remote;
  std::string remote_branch;
  std::string upstream;
  std::string head;
  // Optional although upstream is not: a plan can name its upstream without having a commit id for
  // it.
  std::optional<std::string> upstream_target;
  std::uint64_t local_ahead = 1;
  std::uint64_t remote_ahead = 0;
  std::vector<std::string> dirty_paths;
};

struct PushPlan {
  std::string branch;
  std::string remote;
  std::string remote_branch;
  // Optional here but a plain string in PullPlan: a push plan can exist for a branch that has no
  // upstream.
  std::optional<std::string> upstream;
  std::string head;
  std::optional<std::string> upstream_target;
  std::uint64_t local_ahead = 1;
  std::uint64_t remote_ahead = 0;
  bool will_set_upstream = false;
  bool force_with_lease_available = false;
};

constexpr auto record_description(records::Tag<PullPlan>) {
  using P = PullPlan;
  // The dirty paths go through records::path_field, while the other strings go through
  // records::field.
  return records::describe<P>(
      "PullPlan", records::constant("contractVersion", 1), records::field("branch", &P::branch),
      records::field("remote", &P::remote), records::field("remoteBranch", &P::remote_branch),
      records::field("upstream", &P::upstream), records::field("head", &P::head),
      records::field("upstreamTarget", &P::upstream_target),
      records::field("localAhead", &P::local_ahead),
      records::field("remoteAhead", &P::remote_ahead),
      records::path_field("dirtyPaths", &P::dirty_paths));
}

constexpr auto record_description(records::Tag<PushPlan>) {
  using P = PushPlan;
  return records::describe<P>(
      "PushPlan", records::constant("contractVersion", 1), records::field("branch", &P::branch),
      records::field("remote", &P::remote), records::field("remoteBranch", &P::remote_branch),
      records::field("upstream", &P::upstream), records::field("head", &P::head),
      records::field("upstreamTarget", &P::upstream_target),
      records::field("localAhead", &P::local_ahead),
      records::field("remoteAhead", &P::remote_ahead),
      records::field("willSetUpstream", &P::will_set_upstream),
      records::field("forceWithLeaseAvailable", &P::force_with_lease_available));
}

}  // namespace vellumark
