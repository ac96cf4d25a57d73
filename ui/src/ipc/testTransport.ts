// A stand-in for the shell's bridge in tests: records every call and answers through a
// function the test gives, or by promises the test settles itself.
import type { NativeEvent } from "./bridge";
import { setTransport, type Transport } from "./transport";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

export interface Deferred<T = unknown> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function installTestTransport(
  answer: (command: string, args: Record<string, unknown>) => Promise<unknown> | unknown = () => null,
  inShell = true,
) {
  const calls: RecordedCall[] = [];
  const listeners = new Map<string, Set<(event: NativeEvent) => void>>();
  const transport: Transport = {
    inShell,
    invoke: (command, args) => {
      calls.push({ command, args });
      try {
        return Promise.resolve(answer(command, args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen: async (event, handler) => {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  };
  setTransport(transport);
  return {
    calls,
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler({ event, payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
  };
}

// Lets every pending promise continuation run.
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}
