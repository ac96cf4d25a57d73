import { assertContract } from "./contract";
import { commandRejection } from "./errors";
import { createMutationQueue, type MutationQueue } from "./mutationQueue";
import { transport } from "./transport";

let queue: MutationQueue = createMutationQueue();

export type CallArgs = Record<string, unknown>;

// The shell's invoke call: the command's result, or a rejection with the backend's message
// (a CommandError when the backend gave the failure's kind).
export function invokeRaw<T = unknown>(command: string, args: CallArgs = {}): Promise<T> {
  return transport()
    .invoke(command, args)
    .catch((failure: unknown) => {
      throw commandRejection(failure);
    }) as Promise<T>;
}

// The raw call through the per-repository queue of the listed commands.
export function invokeNative<T = unknown>(command: string, args: CallArgs = {}): Promise<T> {
  return queue.enqueue(command, args, () => invokeRaw<T>(command, args));
}

// invokeNative, then the record contract check on the result.
export async function invokeVersioned<T = unknown>(command: string, args: CallArgs = {}): Promise<T> {
  return assertContract(await invokeNative<T>(command, args));
}

export function mutationQueue(): MutationQueue {
  return queue;
}

// A fresh queue (tests).
export function resetMutationQueue(): void {
  queue = createMutationQueue();
}
