/*
 * Splits a commit object into its header block and message, then joins the pieces again around a
 * new committer line. Parsing leaves out the old committer and any signature, and a caller can
 * change the parents or the message before the text is built. Headers this code has no case for
 * keep their bytes and their order.
 */
#include "history_actions/commit_object_rewrite.h"

#include <algorithm>

namespace vellumark {
namespace {

std::string_view header_key(std::string_view line) { return line.substr(0, line.find(' ')); }

bool is_signature(std::string_view key) { return key == "gpgsig" || key == "gpgsig-sha256"; }

}  // namespace

std::optional<RawCommit> parse_raw_commit(std::string_view bytes) {
  RawCommit commit;
  bool dropping = false;  // inside a header that is left out
  while (true) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (line.empty()) break;
    if (line.front() == ' ') {  // continues the header above
      // A continuation right after the tree line, for instance, has no listed header to join, and
      // back() on an empty list would be undefined.
      if (commit.headers.empty() && !dropping) return std::nullopt;
      if (!dropping) commit.headers.back() += std::string(line) + "\n";
      continue;
    }
    std::string_view key = header_key(line);
    std::string_view value = line.size() > key.size() ? line.substr(key.size() + 1) : "";
    dropping = false;
    if (key == "tree") {
      commit.tree = value;
    } else if (key == "parent") {
      commit.parents.emplace_back(value);
    } else if (key == "author") {
      commit.author = line;
    } else if (key == "committer" || is_signature(key)) {
      // The flag holds over the continuation lines that follow, so a signature of many lines goes
      // as a whole.
      dropping = true;
    } else {
      commit.headers.push_back(std::string(line) + "\n");
    }
  }
  if (commit.tree.empty() || commit.author.empty()) return std::nullopt;
  commit.message = bytes;
  return commit;
}

std::string raw_commit_text(const RawCommit& commit, std::string_view committer) {
  std::string text = "tree " + commit.tree + "\n";
  for (const std::string& parent : commit.parents) text += "parent " + parent + "\n";
  text += commit.author + "\n";
  text += "committer " + std::string(committer) + "\n";
  for (const std::string& header : commit.headers) text += header;
  text += "\n";
  text += commit.message;
  return text;
}

void replace_raw_commit_message(RawCommit& commit, std::string message) {
  // An encoding header describes the old bytes; kept, it would make readers decode the new UTF-8
  // text wrongly.
  std::erase_if(commit.headers,
                [](const std::string& header) { return header_key(header) == "encoding"; });
  commit.message = std::move(message);
}

}  // namespace vellumark
