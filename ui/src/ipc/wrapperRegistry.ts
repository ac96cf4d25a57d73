import { invokeNative, invokeRaw, invokeVersioned, type CallArgs } from "./client";
import { FALLBACKS } from "./fallbacks";
import { isNativeShell } from "./transport";
import { OPTIONAL_ARGUMENTS, type CommandArguments, type CommandName } from "./generated/commandArguments";
import type { CommandResults } from "./generated/commandResults";

export type CallLevel = "versioned" | "queued" | "raw";

// What a command's call resolves with: the backend's record for a command it builds, unknown
// for one it does not build yet.
export type CommandResult<C extends CommandName> = C extends keyof CommandResults ? CommandResults[C] : unknown;

// A plain wrapper: the command's arguments as the table gives them, its result as the backend
// writes it.
export type Wrapper<C extends CommandName> = keyof CommandArguments[C] extends never
  ? () => Promise<CommandResult<C>>
  : (args: CommandArguments[C]) => Promise<CommandResult<C>>;

// Every backend command that has a wrapper, with the level its wrapper calls on.
export const WRAPPED_COMMANDS = new Map<CommandName, CallLevel>();

function register(command: CommandName, level: CallLevel): void {
  if (WRAPPED_COMMANDS.has(command)) throw new Error(`${command} has two wrappers`);
  WRAPPED_COMMANDS.set(command, level);
}

// One call on the wrapper's level, its arguments checked against the command's row.
export function send<C extends CommandName>(
  level: CallLevel,
  command: C,
  args: CommandArguments[C],
): Promise<CommandResult<C>> {
  type Result = CommandResult<C>;
  const sent = args as CallArgs;
  switch (level) {
    case "versioned":
      return invokeVersioned<Result>(command, sent);
    case "queued":
      return invokeNative<Result>(command, sent);
    case "raw":
      return invokeRaw<Result>(command, sent);
  }
}

// send(), except that outside the shell the command's fallback answers instead.
export async function callCommand<C extends CommandName>(
  level: CallLevel,
  command: C,
  args: CommandArguments[C],
): Promise<CommandResult<C>> {
  if (!isNativeShell()) {
    const fallback = FALLBACKS[command];
    if (fallback) return fallback(args) as CommandResult<C>;
  }
  return send(level, command, args);
}

// The wrapper of a command that only passes its arguments; optional ones are sent as null when
// the caller leaves them out.
export function plain<C extends CommandName>(command: C, level: CallLevel): Wrapper<C> {
  register(command, level);
  const optional = OPTIONAL_ARGUMENTS[command] ?? [];
  const wrapper = (args: CallArgs = {}) => {
    const sent: CallArgs = { ...args };
    for (const key of optional) sent[key] ??= null;
    return callCommand(level, command, sent as CommandArguments[C]);
  };
  return wrapper;
}

// A wrapper that adds behaviour of its own: registered here, written by hand.
export function special<F>(command: CommandName, level: CallLevel, wrapper: F): F {
  register(command, level);
  return wrapper;
}
