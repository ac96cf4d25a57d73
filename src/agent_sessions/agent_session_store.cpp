/*
 * Finds an agent's session folder, derives session ids from its files and reads their change
 * times. A Claude id comes straight from the file name, while a rollout is opened only when its
 * name does not end in a UUID. Failures along the way give an empty optional, not an exception or
 * a message.
 */
#include "agent_sessions/agent_session_store.h"

#include <sys/stat.h>

#include "agent_sessions/session_file_reads.h"
#include "platform/process_environment.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace vellumark::agent_sessions {
namespace {

constexpr std::size_t kUuidLength = 36;
constexpr std::size_t kRolloutIdLines = 4;

// An empty variable names no folder: it would make the store relative to the current one.
std::optional<std::filesystem::path> environment_folder(std::string_view name) {
  auto value = platform::process_environment_value(name);
  if (!value || value->empty()) return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::string> utf8_stem(const std::filesystem::path& path) {
  std::string stem = path.stem().native();
  if (!text::is_valid_utf8(stem)) return std::nullopt;
  return stem;
}

// The id a rollout's record names, or none to go on with the next line.
std::optional<std::string> record_session_id(const nlohmann::json& record) {
  // Only one value is judged per line: if the one chosen is not a string, the remaining paths are
  // not tried.
  const nlohmann::json* value = json_first_present(
      record,
      {{"payload", "id"}, {"sessionId"}, {"session_id"}, {"id"}, {"payload", "session_id"}});
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

std::optional<std::filesystem::path> agent_session_store_dir(std::string_view agent) {
  auto home = environment_folder("HOME");
  if (!home) home = environment_folder("USERPROFILE");
  // A home is required even for "codex" with CODEX_HOME set, because this check comes first.
  if (!home) return std::nullopt;
  if (agent == "claude") return *home / ".claude" / "projects";
  if (agent == "codex") {
    auto codex_home = environment_folder("CODEX_HOME");
    return codex_home.value_or(*home / ".codex") / "sessions";
  }
  return std::nullopt;
}

bool is_uuid(std::string_view text) {
  if (text.size() != kUuidLength) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Each dash follows its group: 8, then 8+1+4 = 13, 18 and 23, which leaves 12 digits up to
    // length 36.
    bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? text[at] != '-' : !text::is_ascii_hex_digit(text[at])) return false;
  }
  return true;
}

std::optional<std::string> codex_rollout_session_id(const std::filesystem::path& path) {
  auto stem = utf8_stem(path);
  if (!stem) return std::nullopt;
  if (stem->size() >= kUuidLength) {
    // The last 36 bytes are tested, so "rollout-" followed by a UUID gives just the UUID. The size
    // check above keeps the subtraction from wrapping.
    std::string_view tail = std::string_view(*stem).substr(stem->size() - kUuidLength);
    if (is_uuid(tail)) return std::string(tail);
  }
  auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  SessionLineReader lines(file->fd.get());
  for (std::size_t read = 0; read < kRolloutIdLines; ++read) {
    auto line = lines.next();
    if (!line) return std::nullopt;
    auto record = parse_json_line(*line);
    if (!record) return std::nullopt;
    // A valid line without an id moves on to the next, whereas a missing or unparsable line ends
    // the search.
    if (auto id = record_session_id(*record)) return id;
  }
  return std::nullopt;
}

std::optional<std::string> session_file_id(const std::filesystem::path& path,
                                           std::string_view agent) {
  if (agent == "claude") return utf8_stem(path);
  return codex_rollout_session_id(path);
}

std::optional<std::uint64_t> modified_millis(const std::filesystem::path& path) {
  struct stat status {};
  // Negative seconds are refused because the unsigned cast below would turn them into a huge time.
  if (::stat(path.c_str(), &status) != 0 || status.st_mtim.tv_sec < 0) return std::nullopt;
  // The fraction is cut, not rounded: 5 s and 1,999,999 ns give 5001.
  return static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 1'000'000;
}

}  // namespace vellumark::agent_sessions
