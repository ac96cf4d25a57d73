import { invokeNative, invokeRaw, invokeVersioned, type CallArgs } from "./client";
import { FALLBACKS } from "./fallbacks";
import { isNativeShell } from "./transport";

export type CallLevel = "versioned" | "queued" | "raw";
export type JsonObject = Record<string, unknown>;

// Every backend command that has a wrapper, with the level its wrapper calls on.
export const WRAPPED_COMMANDS = new Map<string, CallLevel>();

function register(command: string, level: CallLevel): void {
  if (WRAPPED_COMMANDS.has(command)) throw new Error(`${command} has two wrappers`);
  WRAPPED_COMMANDS.set(command, level);
}

// One call on the wrapper's level; outside the shell the command's fallback answers instead.
export async function callCommand<T = unknown>(level: CallLevel, command: string, args: CallArgs = {}): Promise<T> {
  if (!isNativeShell()) {
    const fallback = FALLBACKS[command];
    if (fallback) return fallback(args) as T;
  }
  switch (level) {
    case "versioned":
      return invokeVersioned<T>(command, args);
    case "queued":
      return invokeNative<T>(command, args);
    case "raw":
      return invokeRaw<T>(command, args);
  }
}

export function noArgs<T = unknown>(command: string, level: CallLevel): () => Promise<T> {
  register(command, level);
  return () => callCommand<T>(level, command, {});
}

// Optional parameters are sent as null when the caller leaves them out.
export function withArgs<A extends object, T = unknown>(
  command: string,
  level: CallLevel,
  optional: readonly string[],
): (args: A) => Promise<T> {
  register(command, level);
  return (args: A) => {
    const sent: CallArgs = { ...(args as CallArgs) };
    for (const key of optional) sent[key] ??= null;
    return callCommand<T>(level, command, sent);
  };
}

// A wrapper that adds behaviour of its own: registered here, written by hand.
export function special<F>(command: string, level: CallLevel, wrapper: F): F {
  register(command, level);
  return wrapper;
}
