#include "agent_sessions/front_matter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/unique_fd.h"
#include "text/unicode_space.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::string_view kFence = "---";
constexpr std::string_view kQuotes = "'\"";
constexpr std::size_t kMarkdownReadPiece = 4096;

// The next line of the text at `at` without its "\n" and a "\r" before it; `at` moves past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  std::string_view line =
      text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view strip_quotes(std::string_view value) {
  std::size_t first = value.find_first_not_of(kQuotes);
  if (first == std::string_view::npos) return {};
  std::size_t last = value.find_last_not_of(kQuotes);
  return value.substr(first, last - first + 1);
}

// How much of a file's start the front matter needs: through its closing fence, or only the
// first line when that is no fence; none while a longer start could still add to it.
std::optional<std::size_t> front_matter_extent(std::string_view text) {
  std::size_t at = 0;
  if (text.find('\n') == std::string_view::npos) return std::nullopt;
  if (trim_unicode_space(next_line(text, at)) != kFence) return at;
  while (text.find('\n', at) != std::string_view::npos) {
    if (trim_unicode_space(next_line(text, at)) == kFence) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_front_matter_field(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  if (text.empty() || trim_unicode_space(next_line(text, at)) != kFence) return std::nullopt;
  while (at < text.size()) {
    std::string_view line = next_line(text, at);
    if (trim_unicode_space(line) == kFence) break;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || trim_unicode_space(line.substr(0, colon)) != key) {
      continue;
    }
    std::string_view value = strip_quotes(trim_unicode_space(line.substr(colon + 1)));
    if (value.empty()) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> read_markdown_start(int folder_fd, const std::string& name) {
  // O_NONBLOCK: a FIFO named like a skill never holds the listing up.
  platform::UniqueFd file(
      ::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // Read in small pieces until the front matter is known to be whole, so that what follows it
  // is never read.
  std::string start;
  char piece[kMarkdownReadPiece];
  bool whole = false;
  while (!whole && start.size() < kLongestFrontMatterRead) {
    ssize_t got =
        ::read(file.get(), piece, std::min(sizeof piece, kLongestFrontMatterRead - start.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    start.append(piece, static_cast<std::size_t>(got));
    if (auto extent = front_matter_extent(start)) {
      start.resize(*extent);
      whole = true;
    }
  }
  if (!whole && start.size() >= kLongestFrontMatterRead) {
    std::size_t feed = start.rfind('\n');
    start.resize(feed == std::string::npos ? 0 : feed + 1);
  }
  if (!text::is_valid_utf8(start)) return std::nullopt;
  return start;
}

}  // namespace vellumark::agent_sessions
