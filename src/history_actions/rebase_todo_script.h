#pragma once

// The plan of a scripted interactive rebase as git's sequence editor receives it: the wanted
// order of the commits and what becomes of each, handed over in VELLUMARK_REBASE_* variables,
// and the rewrite of git's todo by that plan. Git writes abbreviated ids after "pick "; the
// plan holds full ids.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/argument_types.h"

namespace vellumark {

inline constexpr std::string_view kRebaseOrderVariable = "VELLUMARK_REBASE_ORDER";
inline constexpr std::string_view kRebaseDropVariable = "VELLUMARK_REBASE_DROP";
inline constexpr std::string_view kRebaseFixupVariable = "VELLUMARK_REBASE_FIXUP";
inline constexpr std::string_view kRebaseEditVariable = "VELLUMARK_REBASE_EDIT";
inline constexpr std::string_view kRebaseTodoVariable = "VELLUMARK_REBASE_TODO";

struct RebaseTodoScript {
  std::vector<std::string> order;  // full ids, oldest first
  std::optional<std::string> drop;
  std::vector<std::string> fixups;
  std::optional<std::string> edit;
  std::vector<contract::InteractiveRebaseTodoItem> todo;
};

// A variable of the environment, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::string_view todo_action_word(contract::InteractiveRebaseTodoAction action);

// The variables read; the failure text of a missing order or a list that is not JSON.
std::expected<RebaseTodoScript, std::string> read_rebase_todo_script(
    const EnvironmentLookup& environment);

// The variables for the git child, in their order, the optional ones only when they say
// something; the todo items without their messages, which the sequence editor never reads; the
// failure of an id that is not UTF-8.
std::expected<std::vector<std::pair<std::string, std::string>>, std::string>
rebase_todo_script_environment(const RebaseTodoScript& script);

// Git's todo rewritten: the pick lines in the order of the plan, each with its new command,
// then every other line as it was; "\n" line ends and one at the end. Nothing is written on
// a failure: an id of the order no pick line names, or a pick line the order leaves over.
std::expected<std::string, std::string> rewrite_rebase_todo(std::string_view todo,
                                                            const RebaseTodoScript& script);

}  // namespace vellumark
