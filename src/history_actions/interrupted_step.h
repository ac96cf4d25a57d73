#pragma once

// The step of a rebase, cherry-pick or revert that git had begun, and what git recorded of it.
// git marks a step as begun (the rebase's "done" list, the sequencer's todo) before it applies
// it, and records it only once the step's commit is made. Killed in between, no marker names
// the step as the one git stopped at, HEAD does not hold it, and git's continue moves past it
// as if it were done: the commit is left out, and the files it had written stay behind.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/app_error.h"
#include "repository/repository_snapshot.h"

namespace vellumark {

struct StepInProgress {
  std::string command;                // "pick", "revert", "reword", "edit", "squash" or "fixup"
  std::string commit;                 // full id
  std::optional<std::string> parent;  // the commit's first parent
  std::string marker;                 // "REBASE_HEAD", "CHERRY_PICK_HEAD" or "REVERT_HEAD"
  bool stopped = false;               // git stopped at the step itself: its marker names the commit
  bool recorded = false;              // HEAD holds the step
  // Only for a sequencer step that HEAD holds, where git was killed before it moved its own
  // records past the step: the marker still names the step, or "abort-safety" (the HEAD git's
  // abort expects, which it otherwise refuses to rewind from) still holds the HEAD before it.
  bool marker_behind = false;
  bool safety_behind = false;

  bool interrupted() const { return !stopped && !recorded; }
};

// None in other states, for a rebase of git's apply backend (which records each step before
// it applies it), and when the step begun last applies no commit.
Result<std::optional<StepInProgress>> read_step_in_progress(const RepositorySnapshot& snapshot);

// The working-tree files the interrupted step wrote and the index does not hold: untracked
// files, and tracked files that differ from the index, among the paths the step's commit
// changes. Before the step those paths were as the index holds them, or git would not have
// begun it.
Result<std::vector<std::string>> list_step_leftovers(const std::filesystem::path& repository,
                                                     const StepInProgress& step);

// What git writes next once a sequencer step's commit is made: the marker deleted (guarded by
// the commit it names) and "abort-safety" at HEAD. Nothing for other steps.
Result<void> complete_step_records(const RepositorySnapshot& snapshot, const StepInProgress& step);

}  // namespace vellumark
