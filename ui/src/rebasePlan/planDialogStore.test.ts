import { describe, expect, it } from "vitest";
import { FakeHost, PATH, recordingBackend } from "../actions/actionFakes.testSupport";
import type { HistoryActionResult } from "../actions/actionRecords";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import type { InteractiveRebaseTodoPlan } from "../ipc";
import { PlanDialogStore, type PlanDialogBackend } from "./planDialogStore";
import { withAction } from "./planItems";

const plan = (base: string, ids: string[]): InteractiveRebaseTodoPlan => ({
  contractVersion: 1,
  head: "h".repeat(40),
  base,
  baseCandidates: [
    { name: "origin/topic", commit: "u".repeat(40), commitCount: 1 },
    { name: "main", commit: "m".repeat(40), commitCount: 3 },
  ],
  commits: ids.map((id) => ({ id, subject: `Subject ${id}` })),
  dirtyPaths: [],
});

const done: HistoryActionResult = { contractVersion: 1, repository: repositorySnapshot(PATH), commit: "n".repeat(40), output: "" };

function setUp(over: Partial<{ [K in keyof PlanDialogBackend]: PlanDialogBackend[K] }> = {}) {
  const { backend, calls } = recordingBackend<PlanDialogBackend>({
    planInteractiveRebaseTodo: async ({ base }) => (base === null ? plan("u".repeat(40), ["c"]) : plan(base!, ["a", "b", "c"])),
    executeInteractiveRebaseTodo: async () => done,
    ...over,
  });
  const host = new FakeHost();
  return { store: new PlanDialogStore(host, backend), host, calls };
}

describe("the interactive rebase plan dialog", () => {
  it("opens with the default base's commits as picks", async () => {
    const { store, calls } = setUp();
    await store.open("topic");
    expect(calls).toEqual([["planInteractiveRebaseTodo", { path: PATH, base: null }]]);
    expect(store.getState()!.items.map((item) => [item.commit, item.action])).toEqual([["c", "pick"]]);
  });

  it("a failed first load closes it and shows the text in the error line", async () => {
    const { store, host } = setUp({ planInteractiveRebaseTodo: async () => Promise.reject(new Error("Git failed: no commits to rebase")) });
    await store.open("topic");
    expect(store.getState()).toBeNull();
    expect(host.error).toBe("Git failed: no commits to rebase");
  });

  it("another base plans again and resets every row to a pick", async () => {
    const { store, calls } = setUp();
    await store.open("topic");
    store.setItems(withAction(store.getState()!.items, 0, "reword"));
    await store.chooseBase("m".repeat(40));
    expect(calls[1]).toEqual(["planInteractiveRebaseTodo", { path: PATH, base: "m".repeat(40) }]);
    expect(store.getState()!.items.map((item) => [item.commit, item.action, item.message])).toEqual([
      ["a", "pick", null],
      ["b", "pick", null],
      ["c", "pick", null],
    ]);
  });

  it("starts with the rows in their order, the plan's base and head, then closes and selects the result", async () => {
    const { store, host, calls } = setUp();
    await store.open("topic");
    await store.chooseBase("m".repeat(40));
    store.setItems(withAction(store.getState()!.items, 2, "drop"));
    await store.start();
    expect(calls[2]).toEqual([
      "executeInteractiveRebaseTodo",
      {
        path: PATH,
        base: "m".repeat(40),
        expectedHead: "h".repeat(40),
        items: [
          { commit: "a", action: "pick" },
          { commit: "b", action: "pick" },
          { commit: "c", action: "drop" },
        ],
      },
    ]);
    expect(store.getState()).toBeNull();
    expect(host.selected).toEqual([{ kind: "commit", id: "n".repeat(40) }]);
    expect(host.events).toEqual(["pending", "cleared", "changed", "working tree", "log", "idle"]);
  });

  it("a failed start stays open with the backend's text", async () => {
    const { store, host } = setUp({ executeInteractiveRebaseTodo: async () => Promise.reject(new Error("Git failed: HEAD changed; review the interactive rebase action again")) });
    await store.open("topic");
    await store.start();
    expect(store.getState()!.error).toBe("Git failed: HEAD changed; review the interactive rebase action again");
    expect(host.error).toBeNull();
  });

  it("an error in the rows starts nothing; closing is refused while a request runs", async () => {
    let release: (value: InteractiveRebaseTodoPlan) => void = () => undefined;
    const { store, calls } = setUp();
    await store.open("topic");
    store.setItems(withAction(store.getState()!.items, 0, "fixup"));
    await store.start();
    expect(calls.map(([name]) => name)).toEqual(["planInteractiveRebaseTodo"]);
    const slow = setUp({ planInteractiveRebaseTodo: () => new Promise((resolve) => (release = resolve)) });
    const opening = slow.store.open("topic");
    slow.store.close();
    expect(slow.store.getState()).not.toBeNull();
    release(plan("u".repeat(40), ["c"]));
    await opening;
    slow.store.close();
    expect(slow.store.getState()).toBeNull();
  });
});
