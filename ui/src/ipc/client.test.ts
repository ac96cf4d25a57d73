import { afterEach, describe, expect, it } from "vitest";
import { invokeNative, invokeVersioned, resetMutationQueue } from "./client";
import { CommandError } from "./errors";
import { setTransport } from "./transport";
import { deferred, installTestTransport, settle } from "./testTransport";

afterEach(() => {
  setTransport(undefined);
  resetMutationQueue();
});

describe("the contract check", () => {
  const cases: [string, unknown, string | null][] = [
    ["version 1", { contractVersion: 1, value: 3 }, null],
    ["version 2", { contractVersion: 2 }, "Unsupported repository contract version 2; expected 1."],
    ["version 0", { contractVersion: 0 }, "Unsupported repository contract version 0; expected 1."],
    ["no field", { value: 3 }, "Unsupported repository contract version missing; expected 1."],
    ["text version", { contractVersion: "1" }, "Unsupported repository contract version 1; expected 1."],
    ["null result", null, "Unsupported repository contract version missing; expected 1."],
  ];
  it.each(cases)("%s", async (_name, result, message) => {
    installTestTransport(() => result);
    const call = invokeVersioned("query_commit_history", { path: "/r" });
    if (message === null) await expect(call).resolves.toEqual(result);
    else await expect(call).rejects.toThrow(message);
  });

  it("runs after the queue: a versioned mutation still waits for the one before it", async () => {
    const first = deferred();
    const answers = [first.promise, Promise.resolve({ contractVersion: 1 })];
    const { calls } = installTestTransport(() => answers.shift());
    const one = invokeNative("create_branch", { path: "/r" });
    const two = invokeVersioned("execute_reset", { path: "/r" });
    await settle();
    expect(calls.map((call) => call.command)).toEqual(["create_branch"]);
    first.resolve(null);
    await one;
    await expect(two).resolves.toEqual({ contractVersion: 1 });
  });

  it("passes the backend's message through unchanged", async () => {
    installTestTransport(() => Promise.reject("Git failed: fatal: bad revision"));
    await expect(invokeVersioned("query_commit_details", { path: "/r" })).rejects.toBe(
      "Git failed: fatal: bad revision",
    );
  });

  it("gives a failure that came with its kind as a CommandError of that kind, the message unchanged", async () => {
    const message = "Git failed: CONFLICT (content): Merge conflict in a.txt\nerror: could not revert 1234567... c";
    installTestTransport(() => Promise.reject({ message, kind: "gitFailed", gitFailure: "conflict" }));
    const failure: unknown = await invokeVersioned("execute_revert", { path: "/r" }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure).toMatchObject({ message, kind: "gitFailed", gitFailure: "conflict", lockFile: null });
  });
});
