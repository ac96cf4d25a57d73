import { QUEUED_PER_REPOSITORY } from "./generated/commandArguments";

// The commands that change a repository and therefore run one after another per repository
// path: the rows of the backend's command table marked for the repository queue. Every other
// command, including some that change a repository, runs at once.
export const MUTATING_COMMANDS: ReadonlySet<string> = QUEUED_PER_REPOSITORY;

export interface MutationQueue {
  enqueue<T>(command: string, args: unknown, start: () => Promise<T>): Promise<T>;
  // The paths whose chain of queued calls is unfinished.
  pendingPaths(): string[];
}

// Listed commands for one path (taken exactly as passed) start only when the previous one has
// settled, whatever its outcome; the map holds a path only while its chain is unfinished.
export function createMutationQueue(mutating: ReadonlySet<string> = MUTATING_COMMANDS): MutationQueue {
  const tails = new Map<string, Promise<void>>();

  return {
    enqueue<T>(command: string, args: unknown, start: () => Promise<T>): Promise<T> {
      const path =
        args !== null && typeof args === "object" && typeof (args as { path?: unknown }).path === "string"
          ? (args as { path: string }).path
          : undefined;
      if (path === undefined || !mutating.has(command)) return start();

      const previous = tails.get(path) ?? Promise.resolve();
      const call = previous.then(start);
      const tail = call.then(
        () => undefined,
        () => undefined,
      );
      tails.set(path, tail);
      void tail.then(() => {
        if (tails.get(path) === tail) tails.delete(path);
      });
      return call;
    },
    pendingPaths: () => [...tails.keys()],
  };
}
