#pragma once

// A stand-in Claude Code written by the test as a shell script, and the session table and
// window events around it.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "claude/claude_session_lifecycle.h"
#include "claude/claude_session_registry.h"
#include "claude/claude_session_start.h"
#include "git_command/git_test_support.h"
#include "platform/headless_shell.h"
#include "support/emitted_events.h"
#include "support/eventually.h"
#include "support/processes.h"
#include "support/temp_dir.h"

namespace vellumark::testing {

using VoidOutcome = std::expected<void, std::string>;
using JsonOutcome = std::expected<nlohmann::ordered_json, std::string>;

inline VoidOutcome void_failure(std::string message) { return std::unexpected(std::move(message)); }
inline JsonOutcome json_failure(std::string message) { return std::unexpected(std::move(message)); }

inline std::vector<std::string> file_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What the stand-in does after logging its arguments, environment and folder.
namespace stand_in {
// Logs every line of its standard input to "stdin"; descriptor 3 keeps its output open, so the
// session runs until it is stopped.
inline constexpr std::string_view kLogInput = R"(exec cat 3>&1 > "$here/stdin")";
// Reports a conversation, then logs its input.
inline constexpr std::string_view kReportConversation =
    R"(printf '%s\n' '{"type":"system","subtype":"init","session_id":"conv-1"}'
exec cat 3>&1 > "$here/stdin")";
// Never reads its input.
inline constexpr std::string_view kHang = "exec sleep 1000";
}  // namespace stand_in

// A stand-in "claude" in a fresh folder: it answers --version, logs its arguments one per line
// to "args", its environment to "env", its folder to "cwd" and its process id to "pid", then runs
// the behaviour (with $here its folder).
class StandInClaude {
 public:
  explicit StandInClaude(std::string_view behaviour) {
    std::filesystem::create_directory(work());
    std::ofstream script(executable());
    script << "#!/bin/sh\n"
           << "here='" << dir_.path().string() << "'\n"
           << "if [ \"$1\" = \"--version\" ]; then echo '2.1.0 (Claude Code)'; exit 0; fi\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$here/args.part\"\n"
           << "env > \"$here/env\"\n"
           << "pwd > \"$here/cwd\"\n"
           << "echo $$ > \"$here/pid.part\"\n"
           << "mv \"$here/args.part\" \"$here/args\"; mv \"$here/pid.part\" \"$here/pid\"\n"
           << behaviour << "\n";
    script.close();
    ::chmod(executable().c_str(), 0755);
  }

  std::filesystem::path executable() const { return dir_ / "claude"; }
  std::filesystem::path work() const { return dir_ / "work"; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Waits until the stand-in has logged its start.
  bool started() const {
    return eventually([&] { return std::filesystem::exists(file("pid")); });
  }
  std::vector<std::string> args() const { return file_lines(file("args")); }
  std::map<std::string, std::string> env() const {
    std::map<std::string, std::string> values;
    for (const std::string& line : file_lines(file("env"))) {
      auto equals = line.find('=');
      if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
  }
  pid_t pid() const { return static_cast<pid_t>(std::stol(read_file(file("pid")))); }
  std::vector<std::string> input_lines() const { return file_lines(file("stdin")); }
  // Waits until its input log holds `count` lines.
  bool received(std::size_t count) const {
    return eventually([&] { return input_lines().size() >= count; });
  }

  claude::ClaudeSessionStart start(std::string session_id) const {
    return {std::move(session_id), work().string(), std::nullopt, false, "manual",
            executable().string()};
  }

 private:
  TempDir dir_;
};

// One event as the interface receives it.
struct SeenEvent {
  std::string channel;
  nlohmann::ordered_json payload;
};

// A home of the test's own, a window shell that records events, and a session table.
struct ClaudeSessions {
  TempDir home;
  ScopedEnvironment home_variable{"HOME", home.path().string()};
  ScopedEnvironment config_variable{"XDG_CONFIG_HOME", (home / ".config").string()};
  std::shared_ptr<platform::HeadlessShell> shell =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  std::shared_ptr<claude::ClaudeSessionRegistry> registry = claude::new_claude_session_registry();

  std::expected<void, std::string> start(const claude::ClaudeSessionStart& start) {
    return claude::start_claude_code_session(*registry, shell, start);
  }

  std::vector<SeenEvent> events() const {
    std::vector<SeenEvent> seen;
    for (const auto& event : shell->events()) {
      seen.push_back({event.name, nlohmann::ordered_json::parse(event.payload_json)});
    }
    return seen;
  }
  // The kinds of the events of one session, in order.
  std::vector<std::string> kinds(const std::string& session_id) const {
    return emitted_kinds(*shell, "vellumark:claude-event:" + session_id);
  }
  // The first event of the kind for the session, or null.
  nlohmann::ordered_json event(const std::string& session_id, const std::string& kind) const {
    for (const auto& payload : emitted_payloads(*shell, "vellumark:claude-event:" + session_id)) {
      if (payload["kind"] == kind) return payload;
    }
    return nullptr;
  }
  bool saw(const std::string& session_id, const std::string& kind) const {
    return eventually([&] { return !event(session_id, kind).is_null(); });
  }
};

}  // namespace vellumark::testing
