/*
 * Passes the session commands of the interface on to the Claude session functions. All five
 * handlers share the registry held in the application state, which must exist before any of them
 * runs, and address a session by the id in the request. Starting a session and sending a turn also
 * pass the application on. Each handler returns the result of its call unchanged.
 */
#include "commands/claude/claude_session_commands.h"

#include "claude/claude_session_lifecycle.h"
#include "claude/claude_session_permission_answer.h"
#include "claude/claude_session_start.h"
#include "claude/claude_user_turns.h"

namespace vellumark {
namespace {

std::expected<void, std::string> start_claude_session(
    const CommandContext& context, const contract::StartClaudeSessionArguments& args) {
  // The start options are filled by position, so their order here must match the receiving type.
  return claude::start_claude_code_session(
      *context.state->claude_sessions, context.app,
      {args.session_id, args.cwd, args.resume_session_id, args.session_recap, args.permission_mode,
       args.executable_path});
}

std::expected<void, std::string> send_claude_turn(const CommandContext& context,
                                                  const contract::SendClaudeTurnArguments& args) {
  // The options of a turn may be left out, and a null value is then passed in their place.
  return claude::send_claude_user_message(*context.state->claude_sessions, context.app,
                                          args.session_id, args.text,
                                          args.options.value_or(nullptr));
}

std::expected<void, std::string> stop_claude_session(
    const CommandContext& context, const contract::StopClaudeSessionArguments& args) {
  return claude::stop_claude_code_session(*context.state->claude_sessions, args.session_id);
}

std::expected<void, std::string> interrupt_claude_turn(
    const CommandContext& context, const contract::InterruptClaudeTurnArguments& args) {
  return claude::interrupt_claude_code_turn(*context.state->claude_sessions, args.session_id);
}

std::expected<void, std::string> respond_claude_request(
    const CommandContext& context, const contract::RespondClaudeRequestArguments& args) {
  // The parentheses matter: with braces, the JSON library may wrap the answer in an array of one
  // element instead of copying it. The request id ties the answer to the permission request it
  // belongs to.
  return claude::answer_claude_permission_request(*context.state->claude_sessions, args.session_id,
                                                  args.request_id, nlohmann::json(args.result));
}

}  // namespace

std::vector<CommandHandler> claude_session_commands() {
  return {command(start_claude_session), command(send_claude_turn), command(stop_claude_session),
          command(interrupt_claude_turn), command(respond_claude_request)};
}

}  // namespace vellumark
