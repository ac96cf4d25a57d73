#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/child_command.h"

namespace vellumark {

// Every child of the backend starts from one of these, so that each creation is recorded in
// the diagnostics log ("background_command_created", program="git"). They set no PATH:
// callers that need the tool search path set it themselves.
platform::ChildCommand background_command_for_path(const std::filesystem::path& program);

// As above for a program given as text: a bare name is looked up on the tool search path
// (and left as it is when not found, so that starting it fails with "not found").
platform::ChildCommand background_command(std::string_view program);

// The detail of the diagnostics record: the program's file name in double quotes, with
// quotes, backslashes and control characters escaped.
std::string background_command_detail(const std::filesystem::path& program);

}  // namespace vellumark
