/*
 * Keeps the running terminal sessions in a map by id and carries out the commands on them. Both
 * start functions settle the program and its arguments and then meet in spawn, which checks the id
 * and folder, ends an older session of the same id, starts the new one and stores it. The other
 * commands check the id, look the session up and act on it. The mutex guards the map alone:
 * sessions are started, used and stopped after it is released, so a slow one does not hold up
 * commands for the others.
 */
#include "terminal/terminal_manager.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "agent_sessions/session_id_rule.h"
#include "diagnostics/diagnostics_log.h"
#include "terminal/terminal_environment.h"
#include "text/unicode_space.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::terminal {
namespace {

using agent_sessions::kAgentResumeIdLabel;
using agent_sessions::kLongestAgentResumeId;
using agent_sessions::kLongestTerminalSessionId;
using agent_sessions::kTerminalSessionIdLabel;
using agent_sessions::validate_session_id;

constexpr std::string_view kNotRunning = "terminal session is not running";

std::expected<void, std::string> check_terminal_id(std::string_view session_id) {
  return validate_session_id(kTerminalSessionIdLabel, session_id, kLongestTerminalSessionId);
}

}  // namespace

// A destructor has nobody to give the result to, so it is dropped.
TerminalManager::~TerminalManager() { (void)stop_all(); }

TerminalResult TerminalManager::start_shell(const platform::AppHandle& app,
                                            std::string_view session_id, std::string_view cwd,
                                            std::string_view shell_path) {
  record_app_diagnostic("terminal_start_requested", "kind=shell");
  std::string_view trimmed = trim_unicode_space(shell_path);
  if (trimmed.size() > kLongestShellPath) {
    return std::unexpected(
        fmt::format("Terminal shell path must be at most {} bytes", kLongestShellPath));
  }
  // A path that is empty or only white space means the default shell.
  std::string program = trimmed.empty() ? default_terminal_shell() : std::string(trimmed);
  // A bare name is a program on the tool search path, as the child's PATH would find it.
  if (program.find('/') == std::string::npos) {
    // When the lookup finds nothing, the bare name is passed on unchanged.
    if (auto found = resolve_tool_executable("", program)) program = *found;
  }
  return spawn(app, session_id, cwd, std::move(program), {});
}

TerminalResult TerminalManager::start_agent(const platform::AppHandle& app,
                                            std::string_view session_id, std::string_view cwd,
                                            std::string_view program,
                                            const std::optional<std::string>& resume_id) {
  record_app_diagnostic("terminal_start_requested", fmt::format("kind=agent agent={}", program));
  // Looking the agent up before anything else lets a missing program be named in the error, and
  // leaves a session already running under this id untouched.
  auto found = resolve_tool_executable("", program);
  if (!found) {
    record_app_diagnostic("terminal_start_failed", "reason=agent_not_on_path");
    return std::unexpected(fmt::format("{} is not available on PATH", program));
  }
  std::vector<std::string> arguments;
  if (resume_id) {
    if (auto checked = validate_session_id(kAgentResumeIdLabel, *resume_id, kLongestAgentResumeId);
        !checked) {
      return checked;
    }
    // It follows the program's own option, but an id that looks like an option stays out.
    if (resume_id->starts_with('-')) {
      return std::unexpected(fmt::format("{} must not begin with '-'", kAgentResumeIdLabel));
    }
    // The id is passed as an argument of its own, with no shell to split it: "claude" with id
    // "abc" gets {"--resume", "abc"}, and any other program gets {"resume", "abc"}.
    arguments = {program == "claude" ? "--resume" : "resume", *resume_id};
  }
  return spawn(app, session_id, cwd, *found, std::move(arguments));
}

// The id and folder checks come before the old session is stopped, so a request with a bad folder
// leaves that session running. Once it is stopped, a later failure does not bring it back.
TerminalResult TerminalManager::spawn(const platform::AppHandle& app, std::string_view session_id,
                                      std::string_view cwd, std::string program,
                                      std::vector<std::string> arguments) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return checked;
  }
  std::error_code error;
  std::filesystem::path folder(cwd);
  // With an error code given, is_directory answers false instead of throwing, so a folder that
  // cannot be examined is reported as not existing.
  if (cwd.empty() || !std::filesystem::is_directory(folder, error)) {
    return std::unexpected(fmt::format("Terminal working directory does not exist: {}", cwd));
  }
  std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) {
    return std::unexpected(
        fmt::format("Could not resolve terminal working directory: {}", error.message()));
  }
  // The same id again replaces the session it named.
  if (auto stopped = stop(session_id); !stopped) return stopped;
  {
    std::lock_guard guard(lock_);
    // Counting after the stop lets a session be restarted when the map is full, because the one it
    // replaces has already left.
    if (sessions_.size() >= kMostSessions) {
      return std::unexpected(
          fmt::format("Cannot start more than {} terminal sessions", kMostSessions));
    }
  }
  platform::ChildCommand command(std::move(program));
  command.args(arguments).current_dir(canonical);
  // These are set one by one on the command and take the place of inherited variables of the same
  // name.
  for (auto& [name, value] : terminal_child_environment()) command.set_env(name, value);
  auto session = TerminalSession::start(app, std::string(session_id), command);
  if (!session) {
    record_app_diagnostic("terminal_start_failed", "reason=spawn_command");
    return std::unexpected("failed to start terminal shell: " + session.error());
  }
  record_app_diagnostic("terminal_started", "process=pty");
  std::shared_ptr<TerminalSession> replaced;
  {
    std::lock_guard guard(lock_);
    // Indexing creates an empty slot for a new id, so the pointer moved out of it is null unless
    // another start filled the slot after the stop above.
    auto& slot = sessions_[std::string(session_id)];
    replaced = std::move(slot);
    slot = std::move(*session);
  }
  // Another start under the same id won the race: its session goes, as a stop would end it.
  if (replaced) replaced->stop();
  return {};
}

// Returns a shared pointer, so the session stays alive for the caller even if a stop removes it
// from the map right after the lock is released. Null means no such session.
std::shared_ptr<TerminalSession> TerminalManager::find(std::string_view session_id) const {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  return found == sessions_.end() ? nullptr : found->second;
}

TerminalResult TerminalManager::write_input(std::string_view session_id, std::string input) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return checked;
  }
  // The limit is in bytes, not characters, and input over it is refused whole instead of being
  // cut.
  if (input.size() > kLongestInput) {
    return std::unexpected(fmt::format("Terminal input cannot exceed {} bytes", kLongestInput));
  }
  auto session = find(session_id);
  if (!session) return std::unexpected(std::string(kNotRunning));
  if (!session->queue_input(std::move(input))) {
    return std::unexpected(
        std::string("failed to write terminal input: the terminal is not taking input"));
  }
  return {};
}

TerminalResult TerminalManager::resize(std::string_view session_id, std::uint16_t cols,
                                       std::uint16_t rows) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return checked;
  }
  // Zero is refused as well as too large a side, before the session is looked up.
  if (cols < 1 || cols > kLargestSide || rows < 1 || rows > kLargestSide) {
    return std::unexpected(
        fmt::format("Terminal size must be between 1x1 and {}x{}", kLargestSide, kLargestSide));
  }
  auto session = find(session_id);
  if (!session) return std::unexpected(std::string(kNotRunning));
  // Rows go first here, the reverse of the parameters: 80 columns by 24 rows is passed as {24,
  // 80}.
  if (auto resized = session->resize({rows, cols}); !resized) {
    return std::unexpected("failed to resize terminal: " + resized.error());
  }
  return {};
}

TerminalResult TerminalManager::acknowledge_output(std::string_view session_id,
                                                   std::uint64_t length) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return checked;
  }
  // An acknowledgement for a session that is no longer in the map is dropped and still succeeds,
  // since output may be acknowledged after its session was stopped.
  if (auto session = find(session_id)) session->acknowledge_output(length);
  return {};
}

std::expected<TerminalProcessInfo, std::string> TerminalManager::query(
    std::string_view session_id) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return std::unexpected(checked.error());
  }
  auto session = find(session_id);
  if (!session) return std::unexpected(std::string(kNotRunning));
  // The first two fields are fixed values; the process id is the one taken from the session.
  return TerminalProcessInfo{"unknown", "", session->pid()};
}

TerminalResult TerminalManager::stop(std::string_view session_id) {
  if (auto checked = check_terminal_id(session_id); !checked) {
    return checked;
  }
  std::shared_ptr<TerminalSession> session;
  {
    std::lock_guard guard(lock_);
    auto found = sessions_.find(session_id);
    // Stopping an id that is not there succeeds, which lets spawn call this without first asking
    // whether the id is in use.
    if (found == sessions_.end()) return {};
    // The session is taken out of the map under the lock, so of two stops at the same moment just
    // one gets it, and later lookups no longer find it while it is ending.
    session = std::move(found->second);
    sessions_.erase(found);
  }
  session->stop();
  return {};
}

TerminalResult TerminalManager::stop_all() {
  std::map<std::string, std::shared_ptr<TerminalSession>, std::less<>> taken;
  {
    std::lock_guard guard(lock_);
    // Swapping empties the map in one step, and the sessions are then stopped without the lock.
    // One started after the swap is not part of this stop.
    taken.swap(sessions_);
  }
  for (auto& [id, session] : taken) session->stop();
  return {};
}

std::size_t TerminalManager::size() const {
  // Other threads may change the map meanwhile, so even reading its size needs the lock.
  std::lock_guard guard(lock_);
  return sessions_.size();
}

}  // namespace vellumark::terminal
