/*
 * Turns the interface's Codex calls into calls on the one `codex_sessions` object that every
 * handler here reaches through the shared application state. Each wrapper takes arguments already
 * decoded by the contract, unpacks them and passes them on, with the session id choosing the
 * session. The wrappers dereference `context.state` directly, so they need a context that has an
 * application state. Their errors are plain strings, which reach the page as they are, with no
 * failure kind beside them.
 */
#include "commands/codex/codex_session_commands.h"

#include "codex/codex_refresh.h"
#include "codex/codex_rules_file.h"
#include "codex/codex_session_lifecycle.h"
#include "codex/codex_session_start.h"
#include "codex/codex_turns.h"

namespace vellumark {
namespace {

// An absent selection stays absent instead of becoming a skill with an empty name and path, so the
// callee can tell the two apart.
std::optional<codex::CodexSkill> skill_of(
    const std::optional<contract::CodexSkillSelection>& skill) {
  if (!skill) return std::nullopt;
  return codex::CodexSkill{skill->name, skill->path};
}

// Absent options give no settings at all, while present options give a settings value even if no
// skill is selected in them, because `skill_of` carries that absence through on its own.
std::optional<codex::CodexTurnSettings> settings_of(
    const std::optional<contract::CodexTurnOptions>& options) {
  if (!options) return std::nullopt;
  // The values are matched by position, so this order has to follow the members of
  // `CodexTurnSettings`.
  return codex::CodexTurnSettings{
      options->model,           options->effort,         options->collaboration_mode,
      options->approval_policy, options->sandbox_policy, skill_of(options->skill)};
}

// Runs on the blocking pool (an asynchronous row): the handshake waits for the app-server.
std::expected<void, std::string> start_codex_session(
    const CommandContext& context, const contract::StartCodexSessionArguments& args) {
  return codex::start_codex_app_server_session(
      *context.state->codex_sessions, context.app,
      {args.session_id, args.cwd, args.resume_thread_id, args.executable_path});
}

std::expected<void, std::string> stop_codex_session(
    const CommandContext& context, const contract::StopCodexSessionArguments& args) {
  return codex::stop_codex_app_server_session(*context.state->codex_sessions, args.session_id);
}

std::expected<void, std::string> send_codex_turn(const CommandContext& context,
                                                 const contract::SendCodexTurnArguments& args) {
  return codex::start_codex_turn_request(*context.state->codex_sessions, args.session_id, args.text,
                                         args.image_paths, settings_of(args.options));
}

// Unlike a new turn, steering names the turn it is meant for and carries only a skill, not the
// other turn settings.
std::expected<void, std::string> steer_codex_turn(const CommandContext& context,
                                                  const contract::SteerCodexTurnArguments& args) {
  return codex::steer_codex_turn_request(*context.state->codex_sessions, args.session_id,
                                         args.turn_id, args.text, args.image_paths,
                                         skill_of(args.skill));
}

std::expected<void, std::string> interrupt_codex_turn(
    const CommandContext& context, const contract::InterruptCodexTurnArguments& args) {
  return codex::interrupt_codex_turn_request(*context.state->codex_sessions, args.session_id,
                                             args.turn_id);
}

std::expected<void, std::string> respond_codex_request(
    const CommandContext& context, const contract::RespondCodexRequestArguments& args) {
  // Parentheses matter here: with braces, nlohmann::json can take the value as a list and wrap it
  // in a one-element array, which would change both the id and the result.
  return codex::answer_codex_server_request(*context.state->codex_sessions, args.session_id,
                                            nlohmann::json(args.request_id),
                                            nlohmann::json(args.result));
}

// Success is answered with null, as for any void reply, so the skills themselves are not part of
// this command's answer. The rate-limit refresh below works the same way.
std::expected<void, std::string> refresh_codex_skills(
    const CommandContext& context, const contract::RefreshCodexSkillsArguments& args) {
  return codex::request_codex_skills(*context.state->codex_sessions, args.session_id);
}

std::expected<void, std::string> refresh_codex_rate_limits(
    const CommandContext& context, const contract::RefreshCodexRateLimitsArguments& args) {
  return codex::request_codex_rate_limits(*context.state->codex_sessions, args.session_id);
}

}  // namespace

std::vector<CommandHandler> codex_session_commands() {
  using namespace contract;
  // Each command's name comes from the contract of its argument struct, not from the function's
  // name, so renaming a wrapper does not rename the command. The last entry needs no wrapper: its
  // work is called with the `command_prefix` field alone and gets no context.
  return {command(start_codex_session),
          command(stop_codex_session),
          command(send_codex_turn),
          command(steer_codex_turn),
          command(interrupt_codex_turn),
          command(respond_codex_request),
          command(refresh_codex_skills),
          command(refresh_codex_rate_limits),
          command(codex::remove_codex_exec_policy_rule_work,
                  &RemoveCodexExecPolicyRuleArguments::command_prefix)};
}

}  // namespace vellumark
