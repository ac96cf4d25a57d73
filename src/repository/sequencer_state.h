#pragma once

// git's sequencer: a cherry-pick or revert of several commits keeps the steps still to run in
// "sequencer/todo" of the git folder, the step in progress first. Between two steps, and after
// git was killed, no CHERRY_PICK_HEAD or REVERT_HEAD says that the operation is in progress;
// only this file does, as git's own status reads it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "repository/repository_snapshot.h"

namespace vellumark {

// One step of a todo that applies a commit: its command in full ("p" is "pick") and the
// object name it applies (after "-C" or "-c" for a fixup), hexadecimal digits as git wrote
// them, often abbreviated.
struct TodoStep {
  std::string command;
  std::string commit;
};

// None for a blank line, a comment, a step that applies no commit ("exec", "break", "drop",
// "label" …) or one whose object name is not hexadecimal digits.
std::optional<TodoStep> parse_todo_step(std::string_view line);

// The last line of a todo's text that is neither blank nor a comment, as a step; none when
// there is no such line or it applies no commit.
std::optional<TodoStep> last_todo_step(std::string_view todo);

struct SequencerStep {
  RepositoryState state = RepositoryState::CherryPick;  // CherryPick or Revert
  TodoStep step;
};

// The first step of a todo's text; none when the first line that is neither blank nor a
// comment is not a pick or a revert (git then sees no operation either).
std::optional<SequencerStep> parse_sequencer_step(std::string_view todo);

// The same read from the git folder; none without a todo.
std::optional<SequencerStep> read_sequencer_step(const std::filesystem::path& git_directory);

}  // namespace vellumark
