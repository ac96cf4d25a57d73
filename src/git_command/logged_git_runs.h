#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/app_error.h"
#include "git_command/git_output.h"

namespace vellumark {

// Records of git runs in the git operation log, as completed user (not automatic) entries.
// A run of the door with `logged` set is recorded through them.
void record_git_operation(const std::filesystem::path& repository,
                          const std::vector<std::string>& arguments, bool succeeded,
                          std::string_view text);
void record_git_output(const std::filesystem::path& repository,
                       const std::vector<std::string>& arguments, const GitOutput& output);
void record_git_output_with_arguments(const std::filesystem::path& repository,
                                      const std::vector<std::string>& arguments,
                                      const GitOutput& output);
void record_git_run_result(const std::filesystem::path& repository,
                           const std::vector<std::string>& arguments,
                           const Result<GitOutput>& result);
void record_git_text_result(const std::filesystem::path& repository,
                            const std::vector<std::string>& arguments,
                            const Result<std::string>& result);

}  // namespace vellumark
