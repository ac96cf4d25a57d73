#pragma once

// Finding and reading Claude Code's transcript of one conversation.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellumark::claude {

// A resumed conversation waits for its history, so an oversized transcript is not read at all.
inline constexpr std::size_t kLargestClaudeTranscript = std::size_t{8} * 1024 * 1024;

// The entry joined with "<session id>.jsonl", when that is a regular file.
std::optional<std::filesystem::path> session_jsonl_path_if_exists(
    const std::filesystem::path& entry, std::string_view session_id);

// The first entry of the projects folder, in listing order, that holds the transcript; entries
// that cannot be read are passed over.
std::optional<std::filesystem::path> find_transcript_in_project_dirs(
    const std::filesystem::path& projects, std::string_view session_id);

// The transcript of the conversation under $HOME (else $USERPROFILE)/.claude/projects: the
// folder named after the working directory first, then any project folder. None when the home
// folder is unknown, the id could leave the folder, or nothing is found.
std::optional<std::filesystem::path> locate_claude_transcript(std::string_view cwd,
                                                              std::string_view session_id);

// The whole text of a regular file of at most `largest` bytes that is valid UTF-8; none
// otherwise.
std::optional<std::string> read_claude_transcript(const std::filesystem::path& path,
                                                  std::size_t largest = kLargestClaudeTranscript);

}  // namespace vellumark::claude
