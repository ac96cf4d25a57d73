#pragma once

// The decisions of conflict resolution, apart from any reading or writing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "working_tree/conflict/resolution/conflict_resolution_records.h"

namespace vellumark {

struct ConflictFacts {
  bool submodule = false;
  bool binary = false;  // the file, or a NUL in a stage
  std::size_t regions = 0;
  bool file_exists = false;
  bool base = false;
  bool current = false;
  bool incoming = false;
};
struct ConflictDecision {
  ConflictResolutionStatus status;
  std::optional<std::string> reason;
};
ConflictDecision decide_conflict_resolution(const ConflictFacts& facts);

// The text with region `index` replaced by the chosen section or the custom text, markers and
// all three sections gone, every other byte kept. A replacement that does not end its line,
// before more of the file, gets the end marker line's own terminator.
Result<std::string> resolve_conflict_region(std::string_view text, std::size_t index,
                                            contract::ConflictResolutionChoice choice,
                                            const std::optional<std::string>& custom,
                                            std::size_t marker_size);

// A conflict where one side deleted the file: keep the surviving side's bytes or remove it.
struct NotOneSided {};
struct RemoveFile {};
struct WriteContent {
  std::string bytes;
};
using OneSidedOutcome = std::variant<NotOneSided, RemoveFile, WriteContent>;
Result<OneSidedOutcome> resolve_one_sided_conflict(contract::ConflictResolutionChoice choice,
                                                   const std::optional<std::string>& current,
                                                   const std::optional<std::string>& incoming);

}  // namespace vellumark
