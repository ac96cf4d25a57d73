#pragma once

// Paths handed to git as pathspecs that are never read as patterns or options: each one is
// ":(literal)" and the path, after "--". A selection too long for one command line goes on
// standard input instead, NUL-separated, in the same literal form.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "git_command/git_runner.h"

namespace vellumark {

std::string literal_pathspec(std::string_view path);

// Past either bound the pathspecs go through standard input.
inline constexpr std::size_t kMostCommandLinePathspecs = 1'000;
inline constexpr std::size_t kMostCommandLinePathspecBytes = 65'536;

// The run of `options` over the paths, for a verb that reads "--pathspec-from-file". `input`
// holds standard input when the paths go there; it must outlive the run.
GitRun literal_paths_run(const std::filesystem::path& repository, GitArguments options,
                         std::span<const std::string> paths, std::string& input);

}  // namespace vellumark
