/*
 * Appends JSON records and raw bytes to files below a folder named by an environment variable. The
 * constructor settles once whether this start has a run folder, and the later logging methods
 * write nothing without one, so callers need no check of their own. A file that cannot be opened
 * is passed over silently.
 */
#include "support/stand_in_claude/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/stand_in_claude/line_io.h"

extern char** environ;

namespace vellumark::stand_in_claude {

namespace fs = std::filesystem;

std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

void append_to(const fs::path& file, std::string_view bytes) {
  // Append mode puts each record at the current end of the file, which matters for calls.jsonl,
  // shared by all starts.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write a record, so a test reading the file meanwhile sees whole lines.
  write_all(fd, bytes);
  ::close(fd);
}

// run-1, run-2, …: the first number whose folder this start could create.
std::optional<fs::path> fresh_run_folder(const fs::path& root) {
  for (int number = 1; number < 100000; ++number) {
    fs::path folder = root / ("run-" + std::to_string(number));
    // mkdir both tests and claims the name, so two starts at the same moment cannot share a
    // folder. With run-1 and run-2 taken this gives run-3; an error other than EEXIST would recur,
    // so it ends the search.
    if (::mkdir(folder.c_str(), 0755) == 0) return folder;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

RunLog::RunLog(const std::vector<std::string>& arguments, bool session) {
  const char* root_text = std::getenv("STAND_IN_CLAUDE_LOG");
  if (root_text == nullptr || *root_text == '\0') return;
  fs::path root(root_text);
  std::error_code ignored;
  fs::create_directories(root, ignored);
  // The folder is claimed before the record is built, so that "run" can name it.
  if (session) folder_ = fresh_run_folder(root);
  std::error_code no_folder;
  Json call = {{"argv", arguments},
               {"run", nullptr},
               {"cwd", fs::current_path(no_folder).string()},
               {"pid", ::getpid()}};
  if (folder_) call["run"] = folder_->filename().string();
  append_to(root / "calls.jsonl", compact(call) + "\n");
}

void RunLog::start(const std::vector<std::string>& arguments) const {
  if (!folder_) return;
  append("argv.json", compact(Json(arguments)) + "\n");
  std::error_code failure;
  fs::path cwd = fs::current_path(failure);
  append("cwd", cwd.string());
  Json environment = Json::object();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view item(*entry);
    // The first "=" splits the entry: "A=b=c" becomes "A" with the value "b=c".
    std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    environment[std::string(item.substr(0, equals))] = std::string(item.substr(equals + 1));
  }
  append("environment.json", compact(environment) + "\n");
}

void RunLog::stdin_line(std::string_view bytes) const { append("stdin", bytes); }

void RunLog::stdout_bytes(std::string_view bytes) const { append("stdout", bytes); }

void RunLog::event(const std::string& name, Json details) const {
  if (!folder_) return;
  // Set last, so the name replaces an "event" member in the details.
  details["event"] = name;
  append("events.jsonl", compact(details) + "\n");
}

void RunLog::mcp(const char* direction, const Json& message) const {
  if (!folder_) return;
  append("mcp.jsonl", compact(Json{{direction, message}}) + "\n");
}

fs::path RunLog::mcp_stderr() const { return folder_ ? *folder_ / "mcp-stderr" : "/dev/null"; }

void RunLog::append(const char* file, std::string_view bytes) const {
  if (folder_) append_to(*folder_ / file, bytes);
}

}  // namespace vellumark::stand_in_claude
