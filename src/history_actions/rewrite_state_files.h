#pragma once

// The two files history rewriting keeps in a repository's git folder while it works: the state
// of an interactive rebase the application started ("rebase-reword.json") and the record of a
// history action's auto-stash ("squash-stash.json"). Both are written compact, keys in their
// order; both are read strictly (one JSON value, no key twice), every failure a message.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

struct InteractiveRebaseReword {
  std::string commit;
  std::string message;
  bool operator==(const InteractiveRebaseReword&) const = default;
};

struct InteractiveRebaseState {
  std::string original_head;
  std::string safety_ref;
  std::vector<InteractiveRebaseReword> reword_messages;  // in the order the rebase meets them
  bool operator==(const InteractiveRebaseState&) const = default;
};

// The word of a recovery record without one: the squash wrote the first such records.
inline constexpr std::string_view kDefaultSquashStashAction = "squash";
inline std::string default_squash_stash_action() { return std::string(kDefaultSquashStashAction); }

struct SquashStash {
  std::string commit;    // the stash commit's full id
  std::string checkout;  // "refs/heads/<branch>", or "HEAD" when detached
  std::string action;    // "rebase" or "squash"
  bool operator==(const SquashStash&) const = default;
};

std::expected<std::string, std::string> write_interactive_rebase_state(
    const InteractiveRebaseState& state);
std::expected<InteractiveRebaseState, std::string> read_interactive_rebase_state_text(
    std::string_view text);

std::expected<std::string, std::string> write_squash_stash(const SquashStash& stash);
std::expected<SquashStash, std::string> read_squash_stash(std::string_view text);

}  // namespace vellumark
