/*
 * Fills the message file that git hands to its editor during a rebase. The last command in git's
 * done list picks the path: a reword takes its text from the pending messages in the rebase state
 * file, under that file's lock, and uses the entry up; anything else is git's own text, read back,
 * stripped of git's comment lines and written over itself. The stripping is one pass over the
 * lines that remembers only whether the current section belongs to a skipped message.
 */
#include "history_actions/rebase_message_editor.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

#include "errors/try.h"
#include "history_actions/git_state_file_path.h"
#include "history_actions/rewrite_state_files.h"
#include "state_files/atomic_file.h"
#include "state_files/state_file_read.h"
#include "text/text_lines.h"
#include "text/unicode_space.h"

namespace vellumark {
namespace {

constexpr std::string_view kDoneFile = "rebase-merge/done";
constexpr std::string_view kHelpStart = "# Please enter the commit message";

// Runs of blanks yield no empty words. The results are views into `line`, so its text must outlive
// them.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The id of the commit git rewords now: the last done line, when it is a reword.
std::optional<std::string> reworded_commit(const std::filesystem::path& directory) {
  // A done file that is missing or cannot be read counts as "no reword", so the caller falls back
  // to cleaning git's own text.
  Result<std::filesystem::path> done = git_state_file_path(directory, kDoneFile);
  if (!done) return std::nullopt;
  auto text = read_state_file(*done);
  if (!text || !*text) return std::nullopt;
  std::vector<std::string_view> lines = text::text_lines(**text, false);
  // Searched from the end because git appends each command to the done file as it reaches it.
  auto last = std::ranges::find_if(lines.rbegin(), lines.rend(), [](std::string_view line) {
    return !trim_unicode_space(line).empty();
  });
  if (last == lines.rend()) return std::nullopt;
  std::vector<std::string_view> words = words_of(*last);
  // "r" is git's short form of reword. A last line such as "pick 1a2b3c Fix" ends here with none.
  if (words.size() < 2 || (words[0] != "reword" && words[0] != "r")) return std::nullopt;
  // Copied, since the words are views into file text that dies with this function.
  return std::string(words[1]);
}

std::expected<void, std::string> write_whole_file(const std::filesystem::path& file,
                                                  std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed by hand so that an error that shows only when the buffer is flushed, such as a full
  // disk, is seen by the test below.
  if (out) out.close();
  if (!out) return std::unexpected("could not write " + file.string());
  return {};
}

std::expected<void, std::string> write_reword(const std::filesystem::path& message_file,
                                              const std::filesystem::path& directory,
                                              const std::string& commit) {
  Result<std::filesystem::path> path = rebase_reword_file_path(directory);
  if (!path) return std::unexpected(path.error().text());
  // Taken before the read and held past the write, so that no other holder of the lock can change
  // the entries in between.
  auto lock = VM_TRY(StateFileLock::acquire(*path));
  std::optional<std::string> text = VM_TRY(read_state_file(*path));
  if (!text) return std::unexpected("could not read " + path->string());
  InteractiveRebaseState state = VM_TRY(read_interactive_rebase_state_text(*text));
  // The entry of this commit: a skipped reword before it must not hand its message on.
  auto entry = std::ranges::find_if(state.reword_messages, [&](const InteractiveRebaseReword& r) {
    // The done line may carry a short id, so "1a2b3c" matches an entry whose full id begins with
    // it.
    return r.commit.starts_with(commit);
  });
  if (entry == state.reword_messages.end()) {
    return std::unexpected(std::string("no reword message remains for this rebase"));
  }
  std::string message(trim_unicode_space(entry->message));
  message += '\n';
  // Written before the entry is erased: if this fails, the state file still holds the message.
  VM_TRY(write_whole_file(message_file, message));
  // Erases from the front through the entry itself. With entries A, B, C and git at B, A was
  // skipped and goes too, leaving C; this relies on the entries standing in replay order.
  state.reword_messages.erase(state.reword_messages.begin(), std::next(entry));
  std::string bytes = VM_TRY(write_interactive_rebase_state(state));
  return write_file_atomically(lock, sibling_temp_path(*path), bytes);
}

bool squash_header(std::string_view line) {
  return line.starts_with("# This is a combination of ") ||
         line.starts_with("# This is the 1st commit message:") ||
         line.starts_with("# This is the commit message #") ||
         line.starts_with("# The 1st commit message will be skipped:") ||
         line.starts_with("# The commit message #");
}

// Tells the skipped headers from the rest that squash_header accepts: "# The commit message #2
// will be skipped:" passes, "# This is the commit message #2:" does not.
bool skipped_header(std::string_view line) {
  return line.starts_with("# The 1st commit message will be skipped:") ||
         (line.starts_with("# The commit message #") && line.ends_with(" will be skipped:"));
}

}  // namespace

std::string without_git_comment_lines(std::string_view message) {
  std::string out;
  bool skipping = false;  // inside a folded commit's message, which git comments out
  for (std::string_view line : text::text_lines(message, false)) {
    if (line.starts_with(kHelpStart)) break;
    if (squash_header(line)) {
      // Each header sets the state afresh, so a kept message after a skipped one is copied again.
      skipping = skipped_header(line);
      continue;
    }
    // Outside a skipped section a line such as "# note" can be the author's own, so it is copied.
    // Inside one only commented lines go.
    if (skipping && (line.starts_with("# ") || line == "#")) continue;
    out += line;
    out += '\n';
  }
  std::string trimmed(trim_unicode_space(out));
  return trimmed.empty() ? std::string() : trimmed + "\n";
}

std::expected<void, std::string> edit_rebase_message(const std::filesystem::path& message_file,
                                                     const std::filesystem::path& directory) {
  if (std::optional<std::string> commit = reworded_commit(directory)) {
    return write_reword(message_file, directory, *commit);
  }
  std::optional<std::string> text = VM_TRY(read_state_file(message_file));
  if (!text) return std::unexpected("could not read " + message_file.string());
  // The text is already in memory here, which matters because the write truncates the very file it
  // came from.
  return write_whole_file(message_file, without_git_comment_lines(*text));
}

}  // namespace vellumark
