#pragma once

// One conflicted file shown for the conflict view (its stages, its regions with their sides'
// names, a verdict on how it can be resolved here) and one region or one-sided conflict
// resolved in the working-tree file. Nothing is staged and nothing is journaled. Apply works
// on the file's bytes, so a file in another encoding keeps every byte the user did not choose.

#include "errors/app_error.h"
#include "records/command_arguments.h"
#include "working_tree/conflict/resolution/conflict_resolution_records.h"

namespace vellumark {

Result<ConflictResolutionState> read_conflict_resolution_state(const std::string& path,
                                                               const std::string& file_path);

Result<ConflictResolutionState> apply_conflict_resolution_work(
    const contract::ApplyConflictResolutionArguments& args);

}  // namespace vellumark
