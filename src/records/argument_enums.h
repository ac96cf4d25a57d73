#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace vellumark::records {

// An enum read from arguments: its name and its variant names in declaration order. A decoded
// enum is the index of its variant.
struct EnumSpec {
  std::string_view name;
  std::vector<std::string_view> variants;
};

// The enums that arrive as arguments or inside argument records.
enum class ArgumentEnum : std::size_t {
  PatchWhitespace,
  WorkingTreeHunkAction,
  ConflictResolutionChoice,
  RepositoryState,
  OperationRecoveryAction,
  BranchCheckoutMode,
  ResetMode,
  MergeMode,
  CommitReorderPlacement,
  InteractiveRebaseAction,
  InteractiveRebaseTodoAction,
  PushMode,
  PushTagMode,
  FetchTagMode,
  AgentKind,
};

std::span<const EnumSpec> argument_enums();
const EnumSpec& argument_enum(ArgumentEnum which);
// By the enum's name ("PatchWhitespace"); null when there is no such argument enum.
const EnumSpec* find_argument_enum(std::string_view name);

}  // namespace vellumark::records
