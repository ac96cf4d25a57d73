#pragma once

// Git's message editor during the interactive rebases the application starts: a reworded
// commit gets its pending message from the rebase state file, which loses that entry; any
// other message git asks for (a squash, an amend after an edit stop) keeps git's text without
// git's own comment lines. Git's last done line tells which commit git is at.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellumark {

// Edits `message_file` for the rebase of the repository at `directory` (git's working
// folder for its editor). The failure text for the one stderr line.
std::expected<void, std::string> edit_rebase_message(const std::filesystem::path& message_file,
                                                     const std::filesystem::path& directory);

// A message git composed, without the lines git adds: the headers of a squash, the commented
// messages of the commits folded in, and the help from "Please enter the commit message" on.
// The lines of the messages themselves stay, also one that begins with "#".
std::string without_git_comment_lines(std::string_view message);

}  // namespace vellumark
