import { describe, expect, it } from "vitest";
import { createMutationQueue, MUTATING_COMMANDS } from "./mutationQueue";
import { deferred, settle } from "./testTransport";

function tracked() {
  const started: string[] = [];
  const calls = new Map<string, ReturnType<typeof deferred>>();
  const start = (label: string) => () => {
    started.push(label);
    const call = deferred();
    calls.set(label, call);
    return call.promise;
  };
  return { started, calls, start };
}

describe("the per-repository mutation queue", () => {
  it("holds exactly the 74 listed commands", () => {
    expect(MUTATING_COMMANDS.size).toBe(74);
    expect(MUTATING_COMMANDS.has("stage_working_tree_paths")).toBe(true);
    expect(MUTATING_COMMANDS.has("pull_branch")).toBe(false);
    expect(MUTATING_COMMANDS.has("query_working_tree_status")).toBe(false);
  });

  it("runs listed calls for one path in order, the second after the first settles, also after a failure", async () => {
    const queue = createMutationQueue();
    const { started, calls, start } = tracked();
    const first = queue.enqueue("commit_working_tree", { path: "/r" }, start("first"));
    const second = queue.enqueue("stage_working_tree_paths", { path: "/r" }, start("second"));
    await settle();
    expect(started).toEqual(["first"]);

    calls.get("first")!.reject("hook failed");
    await expect(first).rejects.toBe("hook failed");
    await settle();
    expect(started).toEqual(["first", "second"]);
    calls.get("second")!.resolve("staged");
    await expect(second).resolves.toBe("staged");
  });

  it("never queues reads, unlisted commands, other paths or calls without a path string", async () => {
    const queue = createMutationQueue();
    const { started, start } = tracked();
    void queue.enqueue("commit_working_tree", { path: "/r" }, start("mutation"));
    const cases: [string, unknown][] = [
      ["query_working_tree_status", { path: "/r" }],
      ["pull_branch", { path: "/r" }],
      ["commit_working_tree", { path: "/other" }],
      ["commit_working_tree", { path: "/r/" }],
      ["commit_working_tree", {}],
      ["commit_working_tree", undefined],
      ["commit_working_tree", { path: 7 }],
    ];
    cases.forEach(([command, args], index) => void queue.enqueue(command, args, start(`call ${index}`)));
    // Reads, unlisted commands and calls without a path start at once, before any queue turns.
    expect(started).toEqual(["call 0", "call 1", "call 4", "call 5", "call 6"]);
    await settle();
    // Another spelling of the path is another queue: it does not wait for "/r".
    expect(started).toEqual(["call 0", "call 1", "call 4", "call 5", "call 6", "mutation", "call 2", "call 3"]);
  });

  it("removes a path's entry when its chain is done, and keeps it while a call queued meanwhile runs", async () => {
    const queue = createMutationQueue();
    const { calls, start } = tracked();
    void queue.enqueue("create_tag", { path: "/r" }, start("one"));
    expect(queue.pendingPaths()).toEqual(["/r"]);
    await settle();
    const two = queue.enqueue("delete_tag", { path: "/r" }, start("two"));
    calls.get("one")!.resolve(null);
    await settle();
    expect(queue.pendingPaths()).toEqual(["/r"]);
    calls.get("two")!.resolve(null);
    await two;
    await settle();
    expect(queue.pendingPaths()).toEqual([]);
  });
});
