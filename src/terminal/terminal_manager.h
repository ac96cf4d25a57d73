#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent_sessions/transcript_cache.h"
#include "platform/window_shell.h"
#include "terminal/terminal_records.h"
#include "terminal/terminal_session.h"

namespace vellumark::terminal {

inline constexpr std::size_t kMostSessions = 64;
inline constexpr std::size_t kLongestInput = 1'048'576;
inline constexpr std::size_t kLongestShellPath = 4096;
inline constexpr std::uint16_t kLargestSide = 1000;

using TerminalResult = std::expected<void, std::string>;

// The terminal sessions by the ids the interface gave them; at most 64 at a time, ended ones
// included until they are stopped. Every failure is the message the interface shows.
class TerminalManager {
 public:
  TerminalManager() = default;
  TerminalManager(const TerminalManager&) = delete;
  TerminalManager& operator=(const TerminalManager&) = delete;
  // Stops every session still registered.
  ~TerminalManager();

  // A shell: the trimmed path, or the default shell when it is empty.
  TerminalResult start_shell(const platform::AppHandle& app, std::string_view session_id,
                             std::string_view cwd, std::string_view shell_path);
  // `program` ("claude" or "codex") found on the tool search path, resuming `resume_id` when
  // given ("--resume <id>" for claude, "resume <id>" for codex).
  TerminalResult start_agent(const platform::AppHandle& app, std::string_view session_id,
                             std::string_view cwd, std::string_view program,
                             const std::optional<std::string>& resume_id);

  TerminalResult write_input(std::string_view session_id, std::string input);
  TerminalResult resize(std::string_view session_id, std::uint16_t cols, std::uint16_t rows);
  // The page's emulator processed `length` more of the session's output; an unknown session
  // has nothing to acknowledge.
  TerminalResult acknowledge_output(std::string_view session_id, std::uint64_t length);
  std::expected<TerminalProcessInfo, std::string> query(std::string_view session_id);
  TerminalResult stop(std::string_view session_id);
  // Every session, also after a failure; the first failure is the result.
  TerminalResult stop_all();

  std::size_t size() const;

  // The agent transcripts the interface polls, kept beside the terminals for the process's life.
  agent_sessions::TranscriptCache& transcripts() { return transcripts_; }

 private:
  TerminalResult spawn(const platform::AppHandle& app, std::string_view session_id,
                       std::string_view cwd, std::string program,
                       std::vector<std::string> arguments);
  std::shared_ptr<TerminalSession> find(std::string_view session_id) const;

  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<TerminalSession>, std::less<>> sessions_;
  agent_sessions::TranscriptCache transcripts_;
};

}  // namespace vellumark::terminal
