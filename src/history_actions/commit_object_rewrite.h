#pragma once

// A commit object rewritten as its own bytes: the same tree, author and message (or a new
// message) on new parents, with the committer of now. What git's rebase would re-merge or
// re-identify stays as it was, and a signature, which no longer holds, is left out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumark {

struct RawCommit {
  std::string tree;
  std::vector<std::string> parents;
  std::string author;                // the whole "author …" line, without its line end
  std::vector<std::string> headers;  // every other header but the committer and signatures,
                                     // each with its continuation lines and line ends
  std::string message;               // everything after the blank line, as stored
};

// None when the bytes are not a commit object's form.
std::optional<RawCommit> parse_raw_commit(std::string_view bytes);

// The object's bytes with `committer` ("Name <email> 1700000000 +0100") as its committer.
std::string raw_commit_text(const RawCommit& commit, std::string_view committer);

// A new message in place of the stored one: its text encoding is UTF-8.
void replace_raw_commit_message(RawCommit& commit, std::string message);

}  // namespace vellumark
