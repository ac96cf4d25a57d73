#pragma once

// The programs git runs to check a signature (gpg, ssh-keygen, gpgsm) are configuration, and a
// repository's own configuration must not choose them: a read that checks signatures names
// the user's own choice, or git's default, on its command line.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_runner.h"

namespace vellumark {

// The "-c" pairs for the signature programs as the user's global and system configuration
// set them (global over system), or git's defaults.
Result<GitArguments> signature_program_pins(const std::filesystem::path& repository);

// The pins from what "config -z --get-regexp" printed of the system and then the global file.
GitArguments signature_program_pins_from(std::string_view system_output,
                                         std::string_view global_output);

}  // namespace vellumark
