/*
 * Builds the JSON messages that open a conversation with the app-server, and waits for their
 * answers one at a time. A request is written first, then lines are read until one carries the
 * same id, so the writer and the reader are used in strict turn. The thread and model-list
 * requests have fixed ids, while the rate-limit and skills messages take theirs from the caller.
 * Failures travel as text, and open_codex_thread searches that text to decide whether to fall
 * back.
 */
#include "codex/codex_handshake.h"

#include "text/unicode_space.h"
#include "tool_compatibility/compatibility_probes.h"

namespace vellumark::codex {
namespace {

nlohmann::json request(std::uint64_t id, std::string_view method, nlohmann::json params) {
  return {{"id", id}, {"method", method}, {"params", std::move(params)}};
}

// The "id" of a message when it is a non-negative integer written as one (no fraction, no
// exponent, not a string).
std::optional<std::uint64_t> integer_id(const nlohmann::ordered_json& message) {
  auto id = message.find("id");
  if (id == message.end()) return std::nullopt;
  if (id->is_number_unsigned()) return id->get<std::uint64_t>();
  // The parser stores non-negative integers as unsigned, so a parsed 7 has already returned. A
  // parsed -1 is signed and is refused here, because the cast would turn it into a huge id.
  if (id->is_number_integer() && id->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(id->get<std::int64_t>());
  }
  return std::nullopt;
}

// The message must carry an unsigned "id", so a notification cannot go through here. The deadline
// is taken after the write, so time spent writing does not count against the limit.
CodexAnswer write_and_await(CodexWriter& writer, CodexLineReader& reader,
                            const nlohmann::json& message, std::chrono::milliseconds limit) {
  if (auto written = write_codex_request(writer, message); !written) {
    return std::unexpected(written.error());
  }
  return await_codex_response(reader, message["id"].get<std::uint64_t>(),
                              CodexLineReader::Clock::now() + limit);
}

}  // namespace

// The same request as the compatibility probe's.
nlohmann::json codex_initialize_message() {
  return nlohmann::json::parse(codex_initialize_request());
}

// A notification: without an "id" there is no answer to await.
nlohmann::json codex_initialized_message() { return {{"method", "initialized"}}; }

nlohmann::json codex_model_list_message() {
  return request(2, "model/list", {{"includeHidden", false}, {"limit", 100}});
}

nlohmann::json codex_thread_start_params(const std::string& cwd) {
  return {{"approvalPolicy", "on-request"},
          {"cwd", cwd},
          {"ephemeral", false},
          {"sandbox", "workspace-write"}};
}

nlohmann::json codex_thread_resume_message(const std::string& thread_id, const std::string& cwd) {
  return request(
      3, "thread/resume",
      {{"cwd", cwd},
       {"initialTurnsPage", {{"itemsView", "full"}, {"limit", 120}, {"sortDirection", "asc"}}},
       {"threadId", thread_id}});
}

nlohmann::json codex_rate_limits_message(std::uint64_t id) {
  // The null is sent as "params": null; the key is not left out.
  return request(id, "account/rateLimits/read", nullptr);
}

nlohmann::json codex_skills_message(std::uint64_t id, const std::string& cwd, bool force_reload) {
  return request(id, "skills/list",
                 {{"cwds", nlohmann::json::array({cwd})}, {"forceReload", force_reload}});
}

CodexAnswer await_codex_response(CodexLineReader& reader, std::uint64_t id,
                                 CodexLineReader::Clock::time_point deadline) {
  for (;;) {
    auto line = reader.next_line(deadline);
    if (!line) {
      if (line.error().kind == CodexReadFailure::Kind::TimedOut) {
        return std::unexpected(std::string(kCodexHandshakeTimedOut));
      }
      return std::unexpected("failed to read Codex response: " + line.error().text);
    }
    if (!*line) return std::unexpected("Codex app-server exited before responding");
    nlohmann::ordered_json message;
    try {
      // A line that does not parse ends the wait at once, even if it was not the awaited answer;
      // codex_event_from_line, in contrast, skips such lines.
      message = nlohmann::ordered_json::parse(trim_unicode_space(**line));
    } catch (const nlohmann::json::parse_error& error) {
      return std::unexpected(std::string("invalid Codex JSON response: ") + error.what());
    }
    // A message without a usable id gives an empty optional, which differs from every id, so
    // notifications are dropped here and produce no event.
    if (!message.is_object() || integer_id(message) != id) continue;
    if (auto error = message.find("error"); error != message.end()) {
      // The whole error goes into the text because callers search it, for "no rollout found" or
      // for a code such as -32601.
      return std::unexpected("Codex app-server request failed: " + nlohmann::json(*error).dump());
    }
    return message;
  }
}

CodexAnswer open_codex_thread(const std::optional<std::string>& resume_thread_id,
                              CodexWriter& writer, const std::string& cwd, CodexLineReader& reader,
                              std::chrono::milliseconds limit) {
  if (!resume_thread_id) {
    return write_and_await(writer, reader,
                           request(3, "thread/start", codex_thread_start_params(cwd)), limit);
  }
  CodexAnswer resumed =
      write_and_await(writer, reader, codex_thread_resume_message(*resume_thread_id, cwd), limit);
  // Only this one failure leads to a new thread; a timeout or any other error is returned
  // unchanged.
  if (resumed || !resumed.error().contains("no rollout found")) return resumed;
  // Id 3 was used by the resume, so the new request needs another for its answer to be told apart.
  // It also gets a fresh limit: with 10 seconds each, the two waits can last 20.
  return write_and_await(writer, reader, request(4, "thread/start", codex_thread_start_params(cwd)),
                         limit);
}

}  // namespace vellumark::codex
