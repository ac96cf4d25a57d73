/*
 * Passes terminal requests on to the one TerminalManager held in the application state. A session
 * is started under an id chosen in the request, and later input, resize, query, acknowledge and
 * stop calls use that id to reach it. The handlers keep nothing themselves and return the
 * manager's error text unchanged.
 */
#include "commands/terminal/terminal_commands.h"

#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

using terminal::TerminalManager;

std::expected<void, std::string> start_terminal_session(
    const CommandContext& context, const contract::StartTerminalSessionArguments& args) {
  // Only starting a session takes context.app; the later calls need just the session id and their
  // own values.
  return context.state->terminals->start_shell(context.app, args.session_id, args.cwd,
                                               args.shell_path);
}

std::expected<void, std::string> write_terminal_input(
    const CommandContext& context, const contract::WriteTerminalInputArguments& args) {
  return context.state->terminals->write_input(args.session_id, args.input);
}

std::expected<void, std::string> acknowledge_terminal_output(
    const CommandContext& context, const contract::AcknowledgeTerminalOutputArguments& args) {
  // Reports how much output the caller has processed, so it belongs after output has arrived, not
  // after input was written.
  return context.state->terminals->acknowledge_output(args.session_id, args.processed);
}

std::expected<void, std::string> resize_terminal_session(
    const CommandContext& context, const contract::ResizeTerminalSessionArguments& args) {
  return context.state->terminals->resize(args.session_id, args.cols, args.rows);
}

std::expected<terminal::TerminalProcessInfo, std::string> query_terminal_process(
    const CommandContext& context, const contract::QueryTerminalProcessArguments& args) {
  return context.state->terminals->query(args.session_id);
}

std::expected<void, std::string> stop_terminal_session(
    const CommandContext& context, const contract::StopTerminalSessionArguments& args) {
  return context.state->terminals->stop(args.session_id);
}

}  // namespace

std::vector<CommandHandler> terminal_commands() {
  // The order of entries carries no order of calls; a session has to be started before the others
  // can act on it.
  return {command(start_terminal_session),  command(write_terminal_input),
          command(resize_terminal_session), command(query_terminal_process),
          command(stop_terminal_session),   command(acknowledge_terminal_output)};
}

}  // namespace vellumark
