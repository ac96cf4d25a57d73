#pragma once

// Reads of one session file. Only regular files are opened (no link, and a FIFO named like a
// session file never blocks the reader); nothing here reports an error: what cannot be read
// is none.

#include <sys/stat.h>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/unique_fd.h"

namespace vellumark::agent_sessions {

inline constexpr std::size_t kLargestWholeSessionRead = 8UL * 1024 * 1024;

// An open regular file and what fstat said of it.
struct OpenSessionFile {
  platform::UniqueFd fd;
  struct stat status {};
};

// Opens read-only with O_NOFOLLOW and O_NONBLOCK; none unless fstat shows a regular file.
std::optional<OpenSessionFile> open_regular_file(const std::filesystem::path& path);

// The whole file of at most kLargestWholeSessionRead bytes, when it is valid UTF-8.
std::optional<std::string> read_session_file_bytes(const std::filesystem::path& path);

// Reads lines through an 8,192-byte buffer, so a file's first records cost one small read.
class SessionLineReader {
 public:
  explicit SessionLineReader(int fd) : fd_(fd) {}
  // The next line without its "\n"; none at the end or after a failed read (failed()).
  std::optional<std::string> next();
  bool failed() const { return failed_; }

 private:
  int fd_;
  char buffer_[8192];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
  bool at_end_ = false;
};

// One line as JSON; none when it is not JSON (UTF-8 is checked by the parser).
std::optional<nlohmann::json> parse_json_line(std::string_view line);

// The member at the end of a path of object keys, when every step is present.
const nlohmann::json* json_member(const nlohmann::json& value,
                                  std::initializer_list<std::string_view> keys);

// The first of several member paths that is present (whatever its value), or null.
const nlohmann::json* json_first_present(
    const nlohmann::json& value,
    std::initializer_list<std::initializer_list<std::string_view>> paths);

// The first line of a file as JSON; none when it cannot be read or is not JSON.
std::optional<nlohmann::json> read_first_record(const std::filesystem::path& path);

// A rollout written by a Codex sub-agent: its own thread id and its label "Codex · {name}".
struct CodexSubagent {
  std::string id;
  std::string label;
};

// The sub-agent facts of a rollout whose "payload"."parent_thread_id" is `parent_thread_id`.
std::optional<CodexSubagent> read_codex_subagent_session(const std::filesystem::path& path,
                                                         std::string_view parent_thread_id);

// True when the rollout's first record has "payload"."source"."subagent".
bool is_codex_subagent_rollout(const std::filesystem::path& path);

}  // namespace vellumark::agent_sessions
