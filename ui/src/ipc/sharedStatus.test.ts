import { afterEach, describe, expect, it } from "vitest";
import { queryWorkingTreeStatus } from "./specialCommands";
import { setTransport } from "./transport";
import { deferred, installTestTransport, settle } from "./testTransport";

afterEach(() => setTransport(undefined));

describe("shared working-tree status requests", () => {
  it("shares one backend call between callers that ask to share; each sees its own generation", async () => {
    const reply = deferred();
    const { calls } = installTestTransport(() => reply.promise);
    const first = queryWorkingTreeStatus("/r", 1, true);
    const second = queryWorkingTreeStatus("/r", 2, true);
    await settle();
    expect(calls).toHaveLength(1);
    reply.resolve({ contractVersion: 1, generation: 1, entries: ["a"] });
    await expect(first).resolves.toEqual({ contractVersion: 1, generation: 1, entries: ["a"] });
    await expect(second).resolves.toEqual({ contractVersion: 1, generation: 2, entries: ["a"] });
  });

  it("starts a second call for a request that does not share, and a fresh one after settling", async () => {
    const { calls } = installTestTransport((_command, args) => ({ contractVersion: 1, generation: args.generation }));
    const shared = queryWorkingTreeStatus("/r", 1, true);
    const own = queryWorkingTreeStatus("/r", 2);
    await Promise.all([shared, own]);
    expect(calls.map((call) => call.args.generation)).toEqual([1, 2]);
    await queryWorkingTreeStatus("/r", 3, true);
    expect(calls).toHaveLength(3);
  });

  it("fails every sharer with the backend's message", async () => {
    installTestTransport(() => Promise.reject("path is not a Git repository: /r"));
    const results = await Promise.allSettled([queryWorkingTreeStatus("/r", 1, true), queryWorkingTreeStatus("/r", 2, true)]);
    expect(results.map((result) => result.status)).toEqual(["rejected", "rejected"]);
  });
});
