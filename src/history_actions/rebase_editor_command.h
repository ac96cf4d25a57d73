#pragma once

// The commands git runs (through sh) to reach this executable as its rebase editors.

#include <optional>
#include <string>
#include <string_view>

namespace vellumark {

inline constexpr std::string_view kSequenceEditorSwitch = "--vellumark-rebase-sequence-editor";
inline constexpr std::string_view kMessageEditorSwitch = "--vellumark-rebase-message-editor";

// The executable path in single quotes, so that sh expands nothing in it (a "$", a "`", a
// blank), then the switch; git appends the file to edit.
std::string rebase_editor_command(std::string_view executable, std::string_view editor_switch);

// The program git starts as its editors: this executable, unless a test program, which
// cannot serve as the editor, names the built application instead.
std::optional<std::string> rebase_editor_program();
void set_rebase_editor_program(std::optional<std::string> program);

}  // namespace vellumark
