/*
 * Starts one Claude Code session and hands it to the registry, or undoes a start that fails on the
 * way. start_claude_code_session runs its checks first, then stops the session under the same id,
 * opens the permission bridge and passes it to launch. There the child is spawned, its stdin goes
 * to a writer thread and the bridge's listener to a bridge thread, the session is registered and
 * the reader is started last. From the spawn until the reader runs, a StartGuard holds what was
 * started, and its destructor ends it on an early return.
 */
#include "claude/claude_session_start.h"

#include <filesystem>
#include <system_error>

#include "claude/claude_event.h"
#include "claude/claude_launch.h"
#include "claude/claude_reader_thread.h"
#include "claude/claude_resume_history.h"
#include "claude/claude_session_arguments.h"
#include "claude/claude_session_lifecycle.h"
#include "claude/claude_stdin_messages.h"
#include "claude/permission_bridge.h"
#include "errors/os_error.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {
namespace {

std::expected<void, std::string> check_arguments(const ClaudeSessionStart& start) {
  // First, before anything is read or started: the id goes on Claude Code's command line.
  if (start.resume_session_id) {
    if (auto checked = check_claude_resume_session_id(*start.resume_session_id); !checked) {
      return checked;
    }
  }
  if (auto checked = check_claude_session_id(start.session_id); !checked) return checked;
  if (auto checked = check_claude_permission_mode(start.permission_mode); !checked) {
    return checked;
  }
  // The overload with an error code does not throw, so a path that cannot be examined gives the
  // same refusal as a missing one.
  std::error_code error;
  if (!std::filesystem::is_directory(start.cwd, error)) {
    return std::unexpected("Claude working directory does not exist: " + start.cwd);
  }
  return {};
}

void emit_resume_history(const platform::AppHandle& app, const ClaudeSessionStart& start) {
  if (!start.resume_session_id) return;
  std::vector<nlohmann::ordered_json> items =
      build_claude_resume_history(start.cwd, *start.resume_session_id);
  // A resumed conversation without stored messages sends no event, so the interface never gets an
  // empty history.
  if (items.empty()) return;
  nlohmann::ordered_json data = {{"messages", std::move(items)}};
  emit_claude_event(app, claude_event_channel(start.session_id),
                    {start.session_id, "session/history", start.resume_session_id, std::nullopt,
                     std::nullopt, std::nullopt, std::move(data)});
}

// An absent path, an empty one and a directory all count as no executable. The callers below
// dereference the path only after this check.
bool names_existing_file(const std::optional<std::string>& path) {
  std::error_code error;
  return path && !path->empty() && std::filesystem::is_regular_file(*path, error);
}

// Until the session is registered with its reader, a failed start ends what it started.
class StartGuard {
 public:
  StartGuard(SharedClaudeChild child, std::filesystem::path bridge_folder)
      : child_(std::move(child)), bridge_folder_(std::move(bridge_folder)) {}
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;
  // Either watched pointer is still null when the start failed before that thread existed, hence
  // the two checks. The bridge files go last, after the bridge thread was stopped and the child
  // was told to end.
  ~StartGuard() {
    if (!armed_) return;
    if (bridge_thread_) bridge_thread_->stop();
    if (writer_) writer_->close();
    (void)agent_sessions::end_agent_process(*child_);
    remove_permission_bridge_files(bridge_folder_);
  }
  void watch(std::shared_ptr<PermissionBridgeThread> thread) { bridge_thread_ = std::move(thread); }
  void watch(SharedStdinWriter writer) { writer_ = std::move(writer); }
  // Called once the reader runs; from then on the registered session is what has to be ended.
  void release() { armed_ = false; }

 private:
  SharedClaudeChild child_;
  std::filesystem::path bridge_folder_;
  std::shared_ptr<PermissionBridgeThread> bridge_thread_;
  SharedStdinWriter writer_;
  bool armed_ = true;
};

std::expected<void, std::string> launch(ClaudeSessionRegistry& registry,
                                        const platform::AppHandle& app,
                                        const ClaudeSessionStart& start, PermissionBridge bridge) {
  // The executable path is dereferenced without a check here, so launch may only be called after
  // names_existing_file accepted it.
  ClaudeLaunch launch{*start.executable_path,  start.cwd,
                      start.resume_session_id, bridge.config_path,
                      start.permission_mode,   start.session_recap};
  auto spawned = platform::Child::spawn(claude_session_command(launch));
  if (!spawned) {
    // No guard exists yet at this point, so the bridge's files are removed by hand.
    remove_permission_bridge_files(bridge.folder);
    return std::unexpected("failed to start Claude Code: " + os_error_text(spawned.error()));
  }
  // The pipes are taken out before the child is moved into shared ownership. The guard and the
  // session share the child, while each pipe gets a single owner.
  platform::UniqueFd stdin_pipe = std::move(spawned->stdin_pipe());
  platform::UniqueFd stdout_pipe = std::move(spawned->stdout_pipe());
  platform::UniqueFd stderr_pipe = std::move(spawned->stderr_pipe());
  auto child = std::make_shared<ClaudeChild>(std::move(*spawned));
  // Every return below this line runs the guard until it is released, so the failures that follow
  // need no cleanup of their own.
  StartGuard guard(child, bridge.folder);
  if (!stdin_pipe.valid()) return std::unexpected("Claude Code stdin was unavailable");
  if (!stdout_pipe.valid()) return std::unexpected("Claude Code stdout was unavailable");
  if (!stderr_pipe.valid()) return std::unexpected("Claude Code stderr was unavailable");

  auto writer = ClaudeStdinWriter::start(std::move(stdin_pipe));
  if (!writer) return std::unexpected(writer.error());
  guard.watch(*writer);
  auto connection = std::make_shared<BridgeConnection>();
  auto bridge_thread = PermissionBridgeThread::spawn(std::move(bridge.listener), app,
                                                     start.session_id, connection, bridge.token);
  if (!bridge_thread) return std::unexpected(bridge_thread.error());
  std::shared_ptr<PermissionBridgeThread> shared_thread = std::move(*bridge_thread);
  guard.watch(shared_thread);

  ClaudeSession session{bridge.folder,
                        bridge.config_path,
                        start.cwd,
                        *start.executable_path,
                        start.resume_session_id,
                        *writer,
                        child,
                        connection,
                        std::make_shared<PendingControls>(),
                        shared_thread};
  // Only one start runs at a time, so nothing is replaced; a replaced entry would end here.
  if (std::optional<ClaudeSession> replaced = registry.insert(start.session_id, session)) {
    end_claude_session(*replaced, true);
  }
  (void)request_claude_rate_limits(**writer);

  // The descriptors can only be moved, so they sit behind a shared pointer, which keeps the lambda
  // copyable. The lambda moves them out and may therefore run only once. It holds the registry by
  // reference, so the registry must outlive the reader thread.
  auto reader = std::make_shared<ClaudeReaderStart>(ClaudeReaderStart{
      app, claude_event_channel(start.session_id), start.session_id, *start.executable_path, child,
      std::move(stdout_pipe), std::move(stderr_pipe)});
  auto started = registry.start_reader(
      [&registry, reader] { run_claude_reader_thread(registry, std::move(*reader)); });
  // The entry is taken out first, then the return lets the still armed guard end the child, so the
  // table does not keep a session whose process was ended.
  if (!started) {
    (void)registry.take_if_child(start.session_id, child.get());
    return std::unexpected("failed to start Claude Code: " + started.error());
  }
  guard.release();
  return {};
}

}  // namespace

std::expected<void, std::string> start_claude_code_session(ClaudeSessionRegistry& registry,
                                                           const platform::AppHandle& app,
                                                           const ClaudeSessionStart& start) {
  if (auto checked = check_arguments(start); !checked) return checked;
  emit_resume_history(app, start);
  // The history was sent before this check, so a resumed conversation can still be read when
  // Claude Code itself cannot be started.
  if (!names_existing_file(start.executable_path)) {
    return std::unexpected("Claude Code is disabled or its executable is unavailable");
  }
  if (auto compatible = ensure_agent_session_compatible("claude", *start.executable_path);
      !compatible) {
    return compatible;
  }
  // Stopping comes after all the checks, so a refused request leaves the running session alone. A
  // failure further down does not bring the old session back.
  if (auto stopped = stop_claude_code_session(registry, start.session_id); !stopped) {
    return stopped;
  }
  auto bridge = start_claude_permission_bridge(start.session_id);
  if (!bridge) return std::unexpected(bridge.error());
  return launch(registry, app, start, std::move(*bridge));
}

}  // namespace vellumark::claude
