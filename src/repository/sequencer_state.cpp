#include "repository/sequencer_state.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>
#include <vector>

#include "text/text_lines.h"

namespace vellumark {
namespace {

// git writes one step a line; the first is all that is read, so a long todo costs nothing.
constexpr std::streamsize kTodoHead = 4096;

// The commands that apply a commit, with the short forms git accepts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kApplyingCommands = {{
    {"pick", "pick"},
    {"p", "pick"},
    {"revert", "revert"},
    {"reword", "reword"},
    {"r", "reword"},
    {"edit", "edit"},
    {"e", "edit"},
    {"squash", "squash"},
    {"s", "squash"},
    {"fixup", "fixup"},
    {"f", "fixup"},
}};

// Four digits is the shortest abbreviation git allows and 64 the length of a full SHA-256 name.
// Capital digits are refused: "1a2b" passes, "1A2B" and "abc" do not.
bool is_todo_object_name(std::string_view word) {
  if (word.size() < 4 || word.size() > 64) return false;
  return std::ranges::all_of(
      word, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The words are views into `line`, so they must not outlive its text. "p  1a2b" gives [0, 1) and
// then [3, 7).
std::vector<std::string_view> todo_words(std::string_view line) {
  std::vector<std::string_view> found;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // After the last word the search returns npos, the largest size_t, which min turns into the
    // end of the line.
    std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    found.push_back(line.substr(start, end - start));
    at = end;
  }
  return found;
}

bool holds_step(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  return start != std::string_view::npos && line[start] != '#';
}

}  // namespace

std::optional<TodoStep> parse_todo_step(std::string_view line) {
  std::vector<std::string_view> words = todo_words(line);
  if (words.empty()) return std::nullopt;
  auto known = std::ranges::find(kApplyingCommands, words[0],
                                 &std::pair<std::string_view, std::string_view>::first);
  if (known == kApplyingCommands.end()) return std::nullopt;
  std::size_t name = 1;
  // "fixup -C 1a2b" has its name at index 2. A bare "fixup -C" keeps index 1, where "-C" then
  // fails the digit check.
  if (known->second == "fixup" && words.size() > 2 && (words[1] == "-C" || words[1] == "-c")) {
    name = 2;
  }
  if (words.size() <= name || !is_todo_object_name(words[name])) return std::nullopt;
  return TodoStep{std::string(known->second), std::string(words[name])};
}

std::optional<TodoStep> last_todo_step(std::string_view todo) {
  std::vector<std::string_view> lines = text::text_lines(todo, true);
  auto last = std::ranges::find_if(lines.rbegin(), lines.rend(), holds_step);
  if (last == lines.rend()) return std::nullopt;
  return parse_todo_step(*last);
}

std::optional<SequencerStep> parse_sequencer_step(std::string_view todo) {
  for (std::string_view line : text::text_lines(todo, true)) {
    if (!holds_step(line)) continue;
    std::optional<TodoStep> step = parse_todo_step(line);
    // The first step decides alone: an "exec" before a "pick" gives none, and the pick is not
    // looked at.
    if (!step) return std::nullopt;
    if (step->command == "pick") return SequencerStep{RepositoryState::CherryPick, *step};
    if (step->command == "revert") return SequencerStep{RepositoryState::Revert, *step};
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<SequencerStep> read_sequencer_step(const std::filesystem::path& git_directory) {
  std::ifstream file(git_directory / "sequencer" / "todo", std::ios::binary);
  if (!file) return std::nullopt;
  std::string head(static_cast<std::size_t>(kTodoHead), '\0');
  file.read(head.data(), kTodoHead);
  // A file shorter than the buffer makes the read fail at its end, yet gcount still tells the
  // bytes that arrived; the cut drops the zero padding.
  head.resize(static_cast<std::size_t>(file.gcount()));
  return parse_sequencer_step(head);
}

}  // namespace vellumark
