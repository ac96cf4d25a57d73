#include "claude/claude_resume_history_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <system_error>

#include "agent_sessions/session_id_rule.h"
#include "claude/claude_resume_history.h"
#include "platform/descriptor_io.h"
#include "platform/process_environment.h"
#include "platform/unique_fd.h"
#include "text/utf8.h"

namespace vellumark::claude {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> home_folder() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    // An empty value would make the store relative to whatever folder we run in.
    auto value = platform::process_environment_value(name);
    if (value && !value->empty()) return fs::path(*value);
  }
  return std::nullopt;
}

// The id becomes a file name: only ids that can name nothing but that file.
bool is_safe_session_id(std::string_view session_id) {
  return agent_sessions::is_valid_agent_session_id(session_id) && !session_id.starts_with('-');
}

}  // namespace

std::string claude_project_folder_name(std::string_view cwd) {
  std::string name(cwd);
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '-';
  }
  return name;
}

std::optional<fs::path> session_jsonl_path_if_exists(const fs::path& entry,
                                                     std::string_view session_id) {
  fs::path candidate = entry / (std::string(session_id) + ".jsonl");
  std::error_code error;
  if (!fs::is_regular_file(candidate, error)) return std::nullopt;
  return candidate;
}

std::optional<fs::path> find_transcript_in_project_dirs(const fs::path& projects,
                                                        std::string_view session_id) {
  std::error_code error;
  fs::directory_iterator entries(projects, error);
  if (error) return std::nullopt;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) return std::nullopt;
    if (auto found = session_jsonl_path_if_exists(entries->path(), session_id)) return found;
  }
  return std::nullopt;
}

std::optional<fs::path> locate_claude_transcript(std::string_view cwd,
                                                 std::string_view session_id) {
  if (!is_safe_session_id(session_id)) return std::nullopt;
  auto home = home_folder();
  if (!home) return std::nullopt;
  const fs::path projects = *home / ".claude" / "projects";
  // A name that is no folder name of its own would lead out of the projects folder.
  const std::string name = claude_project_folder_name(cwd);
  if (!name.empty() && name != "." && name != "..") {
    if (auto direct = session_jsonl_path_if_exists(projects / name, session_id)) return direct;
  }
  return find_transcript_in_project_dirs(projects, session_id);
}

std::optional<std::string> read_claude_transcript(const fs::path& path, std::size_t largest) {
  // Non-blocking, so a pipe put in the transcript's place cannot hold the session start.
  platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return std::nullopt;
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(status.st_size) > largest) return std::nullopt;
  // One byte more than allowed tells a file that grew since its size was read.
  auto text = platform::read_descriptor(file.get(), largest + 1);
  if (!text || text->size() > largest || !text::is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace vellumark::claude
