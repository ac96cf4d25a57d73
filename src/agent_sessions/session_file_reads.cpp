/*
 * Opens session files, splits them into lines and looks up members in the JSON of those lines.
 * open_regular_file is the common gate for whole reads and for reads of the first record. The
 * latter go through SessionLineReader and parse_json_line, and the Codex helpers judge a rollout
 * by that first record alone. The reader holds only a descriptor number, so the opened file must
 * outlive it.
 */
#include "agent_sessions/session_file_reads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/descriptor_io.h"
#include "text/json_nesting.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

// A line longer than this is no record any reader here looks for.
constexpr std::size_t kLongestReadLine = kLargestWholeSessionRead;

}  // namespace

std::optional<OpenSessionFile> open_regular_file(const std::filesystem::path& path) {
  OpenSessionFile file;
  // O_NOFOLLOW refuses a link only as the last part of the path; the folders above it may still be
  // links.
  file.fd.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.fd.valid()) return std::nullopt;
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (::fstat(file.fd.get(), &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
    return std::nullopt;
  }
  return file;
}

std::optional<std::string> read_session_file_bytes(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  // Refuses by size before anything is read into memory.
  if (!file || static_cast<std::uintmax_t>(file->status.st_size) > kLargestWholeSessionRead) {
    return std::nullopt;
  }
  // One byte more than allowed tells a file that grew past the limit since fstat.
  auto bytes = platform::read_descriptor(file->fd.get(), kLargestWholeSessionRead + 1);
  if (!bytes || bytes->size() > kLargestWholeSessionRead || !text::is_valid_utf8(*bytes)) {
    return std::nullopt;
  }
  return std::move(*bytes);
}

// Collects one line across as many buffer fills as it needs. The bytes from start_ to end_ are
// read but not yet handed out, and they carry over to the next call: with "ab\ncd" buffered, the
// first call returns "ab" and the second starts from "cd".
std::optional<std::string> SessionLineReader::next() {
  std::string line;
  while (!failed_) {
    std::string_view held(buffer_ + start_, end_ - start_);
    if (std::size_t feed = held.find('\n'); feed != std::string_view::npos) {
      line.append(held.substr(0, feed));
      start_ += feed + 1;
      return line;
    }
    line.append(held);
    // The held bytes now live in `line`. Emptying the buffer here keeps a retry after EINTR from
    // appending them a second time.
    start_ = end_ = 0;
    // Bounds the memory spent on a file without line feeds. The failure is lasting: every later
    // call returns none.
    if (line.size() > kLongestReadLine) {
      failed_ = true;
      break;
    }
    // A last line without a line feed still counts, while a file ending in "\n" gives no extra
    // empty line.
    if (at_end_) return line.empty() ? std::nullopt : std::optional(std::move(line));
    ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      break;
    }
    // Does not return yet: the loop runs once more to hand out what `line` has collected.
    if (got == 0) at_end_ = true;
    end_ = static_cast<std::size_t>(got > 0 ? got : 0);
  }
  return std::nullopt;
}

std::optional<nlohmann::json> parse_json_line(std::string_view line) {
  nlohmann::json value = text::parse_outside_json<nlohmann::json>(line);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The pointer leads into `value` and lives no longer than it does. A member that is JSON null is
// present and gives a non-null pointer, so callers check the type themselves.
const nlohmann::json* json_member(const nlohmann::json& value,
                                  std::initializer_list<std::string_view> keys) {
  const nlohmann::json* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

const nlohmann::json* json_first_present(
    const nlohmann::json& value,
    std::initializer_list<std::initializer_list<std::string_view>> paths) {
  for (auto keys : paths) {
    if (const nlohmann::json* found = json_member(value, keys)) return found;
  }
  return nullptr;
}

std::optional<nlohmann::json> read_first_record(const std::filesystem::path& path) {
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  SessionLineReader lines(file->fd.get());
  auto line = lines.next();
  if (!line) return std::nullopt;
  return parse_json_line(*line);
}

std::optional<CodexSubagent> read_codex_subagent_session(const std::filesystem::path& path,
                                                         std::string_view parent_thread_id) {
  auto record = read_first_record(path);
  if (!record) return std::nullopt;
  // The parent is compared first, so rollouts of other threads are dismissed before their other
  // members matter.
  const auto* parent = json_member(*record, {"payload", "parent_thread_id"});
  if (parent == nullptr || !parent->is_string() ||
      parent->get_ref<const std::string&>() != parent_thread_id) {
    return std::nullopt;
  }
  const auto* id = json_member(*record, {"payload", "id"});
  const auto* agent_path =
      json_member(*record, {"payload", "source", "subagent", "thread_spawn", "agent_path"});
  if (id == nullptr || !id->is_string() || agent_path == nullptr || !agent_path->is_string()) {
    return std::nullopt;
  }
  // Takes the last non-empty part of the path as the name: "/root/code-review/" first yields an
  // empty part, then "code-review", which becomes "code review" below. A path of slashes only
  // gives no name and so no sub-agent.
  std::string_view parts = agent_path->get_ref<const std::string&>();
  std::string name;
  while (!parts.empty()) {
    std::size_t slash = parts.rfind('/');
    std::string_view last = slash == std::string_view::npos ? parts : parts.substr(slash + 1);
    if (!last.empty()) {
      name = last;
      break;
    }
    // There is a slash here, since a remainder without one would have been taken as the name.
    parts = parts.substr(0, slash);
  }
  if (name.empty()) return std::nullopt;
  for (char& c : name) {
    if (c == '-' || c == '_') c = ' ';
  }
  return CodexSubagent{id->get<std::string>(), fmt::format("Codex · {}", name)};
}

bool is_codex_subagent_rollout(const std::filesystem::path& path) {
  auto record = read_first_record(path);
  return record && json_member(*record, {"payload", "source", "subagent"}) != nullptr;
}

}  // namespace vellumark::agent_sessions
