import { describe, expect, it } from "vitest";
import type { WorkingTreeStatusEntry } from "../../ipc/generated/commandResults";
import { patchLines } from "../../review/diff/patchLines.testSupport";
import type { Activity } from "./conversationTypes";
import { TURN_REFRESH_MS, TurnChangeTracker, type TurnChangeDeps } from "./turnChangeTracker";
import { statusEntry } from "./turnChanges.testSupport";
import { runLimited, takeSnapshot } from "./turnSnapshot";

/** A working tree of path → (entry fields, patch text) that the test edits between refreshes. */
function fakeTree(repositoryPath: string) {
  const files = new Map<string, { entry: WorkingTreeStatusEntry; patch: string }>();
  const cards: (Activity | { removed: string })[] = [];
  const reads: string[] = [];
  const intervals: { run: () => void; ms: number; cleared: boolean }[] = [];
  let changes = 0;
  const errors: unknown[] = [];
  let gate: Promise<void> | null = null;
  const deps: TurnChangeDeps = {
    status: async (path) => {
      expect(path).toBe(repositoryPath);
      if (gate) await gate;
      return [...files.values()].map((file) => file.entry);
    },
    patch: async (_path, filePath) => {
      reads.push(filePath);
      return patchLines(files.get(filePath)?.patch ?? "");
    },
    setInterval: (run, ms) => {
      const timer = { run, ms, cleared: false };
      intervals.push(timer);
      return timer;
    },
    clearInterval: (handle) => {
      (handle as { cleared: boolean }).cleared = true;
    },
    now: () => 1700000000000,
    upsertActivity: (activity) => cards.push(activity),
    removeActivity: (id) => cards.push({ removed: id }),
    repositoryChanged: () => {
      changes += 1;
    },
    reportError: (error) => errors.push(error),
  };
  return {
    deps,
    cards,
    reads,
    intervals,
    errors,
    changes: () => changes,
    write(path: string, patch: string, fields: Partial<WorkingTreeStatusEntry> = {}) {
      files.set(path, { entry: statusEntry(path, fields), patch });
    },
    hold() {
      let release = () => undefined as void;
      gate = new Promise((resolve) => (release = resolve));
      return () => {
        gate = null;
        release();
      };
    },
  };
}

describe("the turn changes card", () => {
  it("takes a baseline, refreshes every 2 s while the turn runs and completes with the turn", async () => {
    const tree = fakeTree("/repo");
    tree.write("old.ts", "@@ -1 +1 @@\n-a\n+b");
    const tracker = new TurnChangeTracker("/repo", tree.deps);
    await tracker.begin();
    expect(tree.intervals.map((timer) => timer.ms)).toEqual([TURN_REFRESH_MS]);

    await tracker.refresh();
    expect(tree.cards).toEqual([{ removed: "turn-changes-1700000000000" }]);

    tree.write("new.ts", "@@ -0,0 +1 @@\n+x", { untracked: true, unstaged: false });
    await tracker.refresh();
    expect(tree.cards.at(-1)).toMatchObject({ id: "turn-changes-1700000000000", kind: "fileChange", title: "Changes from this turn", status: "inProgress", files: [{ path: "new.ts", stageWholeFile: true }] });
    expect(tree.changes()).toBe(1);

    await tracker.finish();
    expect(tree.intervals[0].cleared).toBe(true);
    expect(tree.cards.at(-1)).toMatchObject({ status: "completed" });
    // Nothing changed since the last refresh.
    expect(tree.changes()).toBe(1);
  });

  it("reads again only the files the agent named or whose status changed", async () => {
    const tree = fakeTree("/repo");
    tree.write("a.ts", "@@ -1 +1 @@\n-a\n+b");
    tree.write("b.ts", "@@ -1 +1 @@\n-a\n+b");
    tree.write("c.ts", "@@ -1 +1 @@\n-a\n+b");
    tree.write("staged.ts", "", { staged: true, unstaged: false });
    const tracker = new TurnChangeTracker("/repo", tree.deps);
    await tracker.begin();
    expect([...tree.reads].sort()).toEqual(["a.ts", "b.ts", "c.ts"]);
    tree.reads.length = 0;

    tree.write("b.ts", "@@ -1 +1 @@\n-a\n+c", { unstagedAdditions: 2 });
    tree.write("c.ts", "@@ -1 +1 @@\n-a\n+d");
    tracker.reportPath("c.ts");
    await tracker.refresh();
    expect([...tree.reads].sort()).toEqual(["b.ts", "c.ts"]);
    expect(tree.cards.at(-1)).toMatchObject({ files: [{ path: "b.ts" }, { path: "c.ts" }] });
  });

  it("skips a refresh while one runs and runs the final one after it", async () => {
    const tree = fakeTree("/repo");
    const tracker = new TurnChangeTracker("/repo", tree.deps);
    await tracker.begin();
    const release = tree.hold();
    const first = tracker.refresh();
    const skipped = tracker.refresh();
    tree.write("a.ts", "@@ -1 +1 @@\n-a\n+b");
    const final = tracker.finish();
    release();
    await Promise.all([first, skipped, final]);
    expect(tree.cards.map((card) => ("removed" in card ? "removed" : card.status))).toEqual(["inProgress", "completed"]);
  });

  it("stops without a last refresh when the send failed", async () => {
    const tree = fakeTree("/repo");
    const tracker = new TurnChangeTracker("/repo", tree.deps);
    await tracker.begin();
    tracker.abandon();
    await tracker.finish();
    expect([tree.intervals[0].cleared, tree.cards, tracker.tracking]).toEqual([true, [], false]);
  });

  it("reports a failed snapshot and keeps no baseline", async () => {
    const tree = fakeTree("/repo");
    tree.deps.status = () => Promise.reject("not a git repository");
    const tracker = new TurnChangeTracker("/repo", tree.deps);
    await tracker.begin();
    expect([tree.errors, tree.intervals.length, tracker.tracking]).toEqual([["not a git repository"], 0, false]);
  });
});

describe("patch reads at a time", () => {
  it("runs at most the limit at once and every item once", async () => {
    let running = 0;
    let most = 0;
    const done: number[] = [];
    await runLimited([1, 2, 3, 4, 5, 6, 7, 8, 9], 4, async (item) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, item % 3));
      running -= 1;
      done.push(item);
    });
    expect([most, done.sort()]).toEqual([4, [1, 2, 3, 4, 5, 6, 7, 8, 9]]);
  });
});

describe("snapshots of one repository", () => {
  it("run one after another, and those of another repository at once", async () => {
    const order: string[] = [];
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const source = (name: string, wait?: Promise<void>) => ({
      status: async () => {
        order.push(`${name} start`);
        if (wait) await wait;
        order.push(`${name} end`);
        return [];
      },
      patch: async () => [],
    });
    const first = takeSnapshot(source("first", held), "/a", null);
    const second = takeSnapshot(source("second"), "/a", null);
    const other = takeSnapshot(source("other"), "/b", null);
    await other;
    expect(order).toEqual(["first start", "other start", "other end"]);
    release();
    await Promise.all([first, second]);
    expect(order).toEqual(["first start", "other start", "other end", "first end", "second start", "second end"]);
  });
});
