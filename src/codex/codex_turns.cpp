/*
 * Turns the commands for a running session into JSON messages and writes each to its app-server.
 * The public functions go through write_to_session, which looks up the session and both builds and
 * writes the message under the registry's lock, so the thread id and the writer belong to the same
 * session. Three of them send requests with an id of their own; the fourth answers a request that
 * the server made.
 */
#include "codex/codex_turns.h"

#include "codex/codex_writer.h"

namespace vellumark::codex {
namespace {

// Any unknown policy falls back to "workspaceWrite", so a misspelt "readonly" gives that and not
// full access. The result may point into the argument, which must outlive it.
std::string_view sandbox_type(const std::string& policy) {
  if (policy == "dangerFullAccess" || policy == "readOnly") return policy;
  return "workspaceWrite";
}

// Writes the message built for the session, under the table's lock.
std::expected<void, std::string> write_to_session(
    const CodexSessionRegistry& registry, std::string_view session_id,
    const std::function<nlohmann::json(const CodexSession&)>& build) {
  // The build function runs only when the session is found and must not call the registry itself,
  // since the lock is already held.
  return registry.with_session(session_id, [&](const CodexSession& session) {
    return write_codex_request(*session.writer, build(session));
  });
}

nlohmann::json request(std::string_view method, nlohmann::json params) {
  // The id is taken while the message is built, so a command for a session that is not running
  // uses none up.
  return {{"id", next_codex_request_id()}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace

// Takes its arguments by value to move the strings into the JSON. A skill, the text "hi" and one
// image give three items in that order; no skill, an empty text and no images give an empty array.
nlohmann::json build_codex_turn_input(std::string text, std::vector<std::string> image_paths,
                                      std::optional<CodexSkill> skill) {
  nlohmann::json input = nlohmann::json::array();
  if (skill) {
    input.push_back(
        {{"name", std::move(skill->name)}, {"path", std::move(skill->path)}, {"type", "skill"}});
  }
  if (!text.empty()) input.push_back({{"text", std::move(text)}, {"type", "text"}});
  for (std::string& path : image_paths) {
    input.push_back({{"path", std::move(path)}, {"type", "localImage"}});
  }
  return input;
}

nlohmann::json codex_turn_start_params(const std::string& thread_id, const std::string& text,
                                       const std::vector<std::string>& image_paths,
                                       const std::optional<CodexTurnSettings>& options) {
  nlohmann::json params = {
      {"threadId", thread_id},
      {"input",
       build_codex_turn_input(text, image_paths, options ? options->skill : std::nullopt)}};
  // Without options the message names only the thread and the input; absent options are left out
  // and not sent as null.
  if (!options) return params;
  if (options->model) params["model"] = *options->model;
  if (options->effort) params["effort"] = *options->effort;
  // The mode has settings of its own, so the model and effort are repeated inside them. An effort
  // of "high" appears as "effort" at the top and as "reasoning_effort" here, while
  // "developer_instructions" is sent as an explicit null.
  if (options->collaboration_mode) {
    nlohmann::json settings = {{"developer_instructions", nullptr}};
    if (options->model) settings["model"] = *options->model;
    if (options->effort) settings["reasoning_effort"] = *options->effort;
    params["collaborationMode"] = {{"mode", *options->collaboration_mode},
                                   {"settings", std::move(settings)}};
  }
  if (options->approval_policy) params["approvalPolicy"] = *options->approval_policy;
  if (options->sandbox_policy) {
    params["sandboxPolicy"] = {{"type", sandbox_type(*options->sandbox_policy)}};
  }
  return params;
}

std::expected<void, std::string> start_codex_turn_request(
    const CodexSessionRegistry& registry, std::string_view session_id, const std::string& text,
    const std::vector<std::string>& image_paths, const std::optional<CodexTurnSettings>& options) {
  return write_to_session(registry, session_id, [&](const CodexSession& session) {
    return request("turn/start",
                   codex_turn_start_params(session.thread_id, text, image_paths, options));
  });
}

std::expected<void, std::string> steer_codex_turn_request(
    const CodexSessionRegistry& registry, std::string_view session_id, const std::string& turn_id,
    const std::string& text, const std::vector<std::string>& image_paths,
    const std::optional<CodexSkill>& skill) {
  return write_to_session(registry, session_id, [&](const CodexSession& session) {
    // Sends the turn id as "expectedTurnId" beside the new input; model, effort and policies are
    // not part of this message.
    return request("turn/steer", {{"expectedTurnId", turn_id},
                                  {"input", build_codex_turn_input(text, image_paths, skill)},
                                  {"threadId", session.thread_id}});
  });
}

std::expected<void, std::string> interrupt_codex_turn_request(const CodexSessionRegistry& registry,
                                                              std::string_view session_id,
                                                              const std::string& turn_id) {
  return write_to_session(registry, session_id, [&](const CodexSession& session) {
    return request("turn/interrupt", {{"threadId", session.thread_id}, {"turnId", turn_id}});
  });
}

std::expected<void, std::string> answer_codex_server_request(const CodexSessionRegistry& registry,
                                                             std::string_view session_id,
                                                             const nlohmann::json& request_id,
                                                             const nlohmann::json& result) {
  return write_to_session(registry, session_id, [&](const CodexSession&) {
    // Built without request(): the id has to be the one the server sent, so that it can match the
    // answer, and the shared counter is not advanced.
    return nlohmann::json{{"id", request_id}, {"result", result}};
  });
}

}  // namespace vellumark::codex
