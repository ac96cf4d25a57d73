/*
 * Starts an app-server process, talks it through the handshake and hands it over to a reader
 * thread. The public entry point checks the arguments and the executable, stops whatever holds the
 * session id, and calls launch. There HandshakeRun exchanges the messages while StartGuard keeps
 * the process known to the registry as a pending start, so that a stop can end it at any moment.
 * What the handshake learnt is emitted as events, then the session is registered, and only then
 * does its reader start.
 */
#include "codex/codex_session_start.h"

#include <filesystem>
#include <system_error>

#include "codex/codex_event.h"
#include "codex/codex_handshake.h"
#include "codex/codex_reader.h"
#include "codex/codex_response_verification.h"
#include "codex/codex_session_lifecycle.h"
#include "errors/os_error.h"
#include "git_command/background_command.h"
#include "git_command/tool_search_path.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::codex {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kLongestSessionId = 128;

std::expected<void, std::string> check_arguments(const CodexSessionStart& start) {
  if (!is_valid_codex_session_id(start.session_id)) {
    return std::unexpected("Codex session ID is invalid");
  }
  std::error_code error;
  // With the error code overload a path that cannot be examined counts as no directory instead of
  // throwing.
  if (!std::filesystem::is_directory(start.cwd, error)) {
    return std::unexpected("Codex working directory does not exist: " + start.cwd);
  }
  // Later steps dereference executable_path without testing it again, so this check has to run
  // before them.
  if (!start.executable_path || start.executable_path->empty() ||
      !std::filesystem::is_regular_file(*start.executable_path, error)) {
    return std::unexpected("Codex is disabled or its executable is unavailable");
  }
  return {};
}

platform::ChildCommand app_server_command(const CodexSessionStart& start) {
  platform::ChildCommand command = background_command_for_path(*start.executable_path);
  command.arg("app-server").arg("--stdio");
  command.current_dir(start.cwd);
  command.set_env("PATH", tool_search_path());
  // Standard error is discarded because nothing here reads it; a pipe that nobody drains could
  // fill up and block the process.
  command.stdin_from(platform::ChildInput::Pipe)
      .stdout_to(platform::ChildOutput::Pipe)
      .stderr_to(platform::ChildOutput::Null);
  return command;
}

// What the handshake learnt, for the events of the start.
struct Handshake {
  std::string thread_id;
  Json thread_answer;
  // This and the next two stay empty when the capability is not usable or its request yielded
  // nothing; no event is emitted for an empty one.
  std::optional<Json> models;
  std::optional<Json> rate_limits;
  std::optional<Json> skills;
};

// A failed step: its message, and the evidence it leaves about the executable, if any.
struct StepFailure {
  std::string message;
  // Empty when launch has nothing to record for the failure. The view does not own its text, so it
  // is given string literals, which outlive the failure.
  std::string_view evidence_context;
};

// One pass through the handshake over a borrowed writer and reader. It keeps references, among
// them one to the string inside start.executable_path, so the start, the writer and the reader
// must outlive it.
class HandshakeRun {
 public:
  HandshakeRun(const CodexSessionStart& start, CodexWriter& writer, CodexLineReader& reader,
               std::chrono::milliseconds limit)
      : start_(start),
        executable_(*start.executable_path),
        writer_(writer),
        reader_(reader),
        limit_(limit) {}

  // Each step waits for its answer before the next request is written. Failing to initialize or to
  // open a thread ends the run, while the model list, rate limits and skills are extras, asked for
  // only when the evidence about the executable allows it.
  std::expected<Handshake, StepFailure> run() {
    if (auto written = write_codex_request(writer_, codex_initialize_message()); !written) {
      return std::unexpected(StepFailure{written.error(), {}});
    }
    if (CodexAnswer initialized = await(1); !initialized) {
      return std::unexpected(StepFailure{initialized.error(), "Initialization failed"});
    }
    // No answer is awaited for this message, so the run goes straight on to the next request.
    if (auto written = write_codex_request(writer_, codex_initialized_message()); !written) {
      return std::unexpected(StepFailure{written.error(), {}});
    }
    Handshake learnt;
    // Asked before a thread exists, which is why the event for the models carries no thread id.
    if (usable(kCodexModelsCapability)) {
      auto models = optional_request(codex_model_list_message(), kCodexModelsCapability);
      if (!models) return std::unexpected(models.error());
      learnt.models = std::move(*models);
    }
    CodexAnswer thread =
        open_codex_thread(start_.resume_thread_id, writer_, start_.cwd, reader_, limit_);
    if (!thread) return std::unexpected(StepFailure{thread.error(), "Thread handshake failed"});
    std::optional<std::string> thread_id = thread_id_of(*thread);
    if (!thread_id) {
      // The evidence is recorded right here, so the failure below has an empty context and launch
      // does not record it a second time.
      record_tool_capability("codex", executable_, "codex_session", "unsupported",
                             "Thread response did not contain an ID.");
      return std::unexpected(StepFailure{"Codex app-server did not return a thread ID", {}});
    }
    record_agent_session_capability("codex", executable_, "supported",
                                    "App-server initialized and a thread opened successfully.");
    record_tool_capability("codex", executable_, "codex_handshake", "supported",
                           "App-server initialized during a Codex session.");
    learnt.thread_id = std::move(*thread_id);
    // thread_id_of returned a copy of the id, so the answer can be moved away without harming it.
    learnt.thread_answer = std::move(*thread);
    if (usable(kCodexRateLimitsCapability)) {
      auto limits = optional_request(codex_rate_limits_message(5), kCodexRateLimitsCapability);
      if (!limits) return std::unexpected(limits.error());
      learnt.rate_limits = std::move(*limits);
    }
    if (usable(kCodexSkillsCapability)) {
      auto skills =
          optional_request(codex_skills_message(6, start_.cwd, false), kCodexSkillsCapability);
      if (!skills) return std::unexpected(skills.error());
      learnt.skills = std::move(*skills);
    }
    return learnt;
  }

 private:
  bool usable(std::string_view capability) const {
    return tool_capability_usable("codex", executable_, capability);
  }

  CodexAnswer await(std::uint64_t id) {
    // The deadline is counted afresh for each answer, so waits add up: at the default limit of 60
    // seconds, initialization, models, rate limits and skills may take up to four minutes
    // together, besides opening the thread.
    return await_codex_response(reader_, id, CodexLineReader::Clock::now() + limit_);
  }

  // A request whose answer the start can do without: only a failed write fails the start.
  std::expected<std::optional<Json>, StepFailure> optional_request(const nlohmann::json& message,
                                                                   std::string_view capability) {
    if (auto written = write_codex_request(writer_, message); !written) {
      return std::unexpected(StepFailure{written.error(), {}});
    }
    // The id to wait for is read back from the message, so every message passed here must carry an
    // unsigned integer id. An answer that failed or never came is handed to the verification as it
    // is.
    CodexAnswer answer = await(message["id"].get<std::uint64_t>());
    return verify_codex_response_fields(executable_, capability, answer);
  }

  // Checks the type at each level, so an answer of another shape gives none instead of throwing.
  // {"result":{"thread":{"id":"t1"}}} gives "t1"; the same with the number 7 as id gives none.
  static std::optional<std::string> thread_id_of(const Json& answer) {
    auto result = answer.find("result");
    if (result == answer.end() || !result->is_object()) return std::nullopt;
    auto thread = result->find("thread");
    if (thread == result->end() || !thread->is_object()) return std::nullopt;
    auto id = thread->find("id");
    if (id == thread->end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
  }

  const CodexSessionStart& start_;
  const std::string& executable_;
  CodexWriter& writer_;
  CodexLineReader& reader_;
  std::chrono::milliseconds limit_;
};

Json result_of(const Json& answer) {
  auto result = answer.find("result");
  // An answer without a result is emitted with a JSON null in its place.
  return result == answer.end() ? Json() : *result;
}

void emit_handshake_events(const platform::AppHandle& app, const CodexSessionStart& start,
                           const Handshake& learnt) {
  std::string channel = codex_event_channel(start.session_id);
  auto emit = [&](std::string kind, std::optional<std::string> thread_id, const Json& answer) {
    emit_codex_event(app, channel,
                     {start.session_id, std::move(kind), std::move(thread_id), std::nullopt,
                      std::nullopt, std::nullopt, Json(), std::nullopt, result_of(answer)});
  };
  if (learnt.models) emit("model/list", std::nullopt, *learnt.models);
  if (learnt.skills) emit("skills/list", learnt.thread_id, *learnt.skills);
  // The kind follows what the caller asked for: with a resume id it is "thread/resumed", without
  // one "thread/started".
  emit(start.resume_thread_id ? "thread/resumed" : "thread/started", learnt.thread_id,
       learnt.thread_answer);
  if (learnt.rate_limits) emit("account/rateLimits/read", learnt.thread_id, *learnt.rate_limits);
}

// Until the session is registered with its reader, a failed start ends what it started.
class StartGuard {
 public:
  StartGuard(CodexSessionRegistry& registry, std::string session_id, SharedCodexChild child)
      : registry_(registry), session_id_(std::move(session_id)), child_(std::move(child)) {
    // Noted as pending at once, so a stop arriving during the handshake finds the process and can
    // end it.
    pending_ = registry_.begin_start(session_id_, child_);
  }
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;
  ~StartGuard() {
    if (!armed_) return;
    // Harmless after a cancel or when a newer start took over the id, since abandon_start removes
    // only this very start.
    registry_.abandon_start(session_id_, pending_);
    (void)agent_sessions::end_agent_process(*child_);
  }
  const std::shared_ptr<PendingCodexStart>& pending() const { return pending_; }
  bool cancelled() const { return registry_.start_cancelled(*pending_); }
  void release() { armed_ = false; }

 private:
  CodexSessionRegistry& registry_;
  std::string session_id_;
  SharedCodexChild child_;
  std::shared_ptr<PendingCodexStart> pending_;
  bool armed_ = true;
};

// Every return before release() leaves the guard armed, and its destructor then forgets the
// pending start and ends the process.
std::expected<void, std::string> launch(CodexSessionRegistry& registry,
                                        const platform::AppHandle& app,
                                        const CodexSessionStart& start) {
  auto spawned = platform::Child::spawn(app_server_command(start));
  if (!spawned) {
    return std::unexpected("failed to start Codex app-server: " + os_error_text(spawned.error()));
  }
  // The pipes are taken out before the child moves into shared ownership; the writer and the line
  // reader own them from here on.
  platform::UniqueFd stdin_pipe = std::move(spawned->stdin_pipe());
  platform::UniqueFd stdout_pipe = std::move(spawned->stdout_pipe());
  auto child = std::make_shared<CodexChild>(std::move(*spawned));
  // Created before the pipes are checked, so that those two failures also end the process.
  StartGuard guard(registry, start.session_id, child);
  if (!stdin_pipe.valid()) return std::unexpected("Codex app-server stdin was unavailable");
  if (!stdout_pipe.valid()) return std::unexpected("Codex app-server stdout was unavailable");
  auto writer = std::make_shared<CodexWriter>(std::move(stdin_pipe));
  CodexLineReader reader(std::move(stdout_pipe));

  auto learnt = HandshakeRun(start, *writer, reader, registry.handshake_limit()).run();
  if (!learnt) {
    // A stop while the handshake ran says nothing about the executable.
    if (guard.cancelled()) return std::unexpected(std::string(kCodexStartStopped));
    if (!learnt.error().evidence_context.empty()) {
      record_codex_session_failure(*start.executable_path, learnt.error().evidence_context,
                                   learnt.error().message);
    }
    return std::unexpected(learnt.error().message);
  }
  // The reader does not run yet, so these events come before any that it emits.
  emit_handshake_events(app, start, *learnt);

  // Registered before its reader starts, so that an app-server ending at once is still found
  // by the reader and reported.
  if (!registry.finish_start(
          start.session_id, guard.pending(),
          {learnt->thread_id, start.cwd, *start.executable_path, writer, child})) {
    // The guard is still armed here, so it ends the process of a start that was cancelled after
    // its handshake succeeded.
    return std::unexpected(std::string(kCodexStartStopped));
  }
  // The table answers for the process now; a guard left armed would end the running session when
  // launch returns.
  guard.release();
  // std::function needs a copyable callable, and sharing the body keeps the lambda copyable
  // whatever it holds. The line reader of the handshake moves along, so output it has already read
  // ahead is not lost.
  auto body = std::make_shared<CodexReaderStart>(
      CodexReaderStart{app, codex_event_channel(start.session_id), start.session_id,
                       learnt->thread_id, child, std::move(reader)});
  // The registry can be captured by reference because its destructor joins the reader threads
  // before its members go away.
  auto started = registry.start_reader(
      [&registry, body] { run_codex_reader_thread(registry, std::move(*body)); });
  if (!started) {
    // Only an entry that still holds this child is taken: a stop may have removed it meanwhile,
    // and a newer session under the same id must be left running.
    if (auto session = registry.take_if_child(start.session_id, child.get())) {
      end_codex_session(*session);
    }
    return std::unexpected("failed to start Codex app-server: " + started.error());
  }
  return {};
}

}  // namespace

bool is_valid_codex_session_id(std::string_view session_id) {
  if (session_id.empty() || session_id.size() > kLongestSessionId) return false;
  // Compares plain ranges, so the result does not depend on the locale. "tab_1-a" passes, while
  // "a.b", "a b" and any byte beyond ASCII fail.
  return std::ranges::all_of(session_id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::expected<void, std::string> start_codex_app_server_session(CodexSessionRegistry& registry,
                                                                const platform::AppHandle& app,
                                                                const CodexSessionStart& start) {
  if (auto checked = check_arguments(start); !checked) return checked;
  if (auto compatible = ensure_agent_session_compatible("codex", *start.executable_path);
      !compatible) {
    return compatible;
  }
  // The running session is stopped only after both checks have passed; a start with bad arguments
  // or an incompatible executable leaves it untouched.
  if (auto stopped = stop_codex_app_server_session(registry, start.session_id); !stopped) {
    return stopped;
  }
  return launch(registry, app, start);
}

}  // namespace vellumark::codex
