import { describe, expect, it } from "vitest";
import type { CommitDetailsResult } from "../ipc/generated/commandResults";
import { deferred, type Deferred } from "../ipc/testTransport";
import { commitDetails as details, detailsReply } from "./commitDetailsFixture.testSupport";
import { changedFileRows, firstReviewFile } from "./changedFiles";
import { CommitReviewStore, KEYBOARD_REVIEW_DELAY_MS, loadingText, failureText, shownStashMessage } from "./commitReviewStore";

function setup() {
  const asked: [string, { generation: number }][] = [];
  const answers: Deferred<CommitDetailsResult>[] = [];
  const timers: { run: () => void; ms: number }[] = [];
  const ask = (kind: string) => (args: { generation: number }) => {
    asked.push([kind, args]);
    const answer = deferred<CommitDetailsResult>();
    answers.push(answer);
    return answer.promise;
  };
  const store = new CommitReviewStore({
    queryCommitDetails: ask("commit"),
    queryCompareDiffDetails: ask("compare"),
    queryStashDetails: ask("stash"),
    setTimer: (run, ms) => timers.push({ run, ms }),
    clearTimer: () => undefined,
  });
  return { store, asked, answers, timers };
}

describe("commit details", () => {
  it("asks for a stash, a comparison or a commit, and applies only the newest reply", async () => {
    const { store, asked, answers } = setup();
    store.show("/r", { kind: "commit", commit: "c1", parent: null }, false);
    store.show("/r", { kind: "stash", reference: "stash@{0}", expectedCommit: "s1" }, false);
    expect(asked.map(([kind]) => kind)).toEqual(["commit", "stash"]);
    expect(store.getState().loading).toBe(true);
    expect(loadingText(store.getState().request)).toBe("Loading stash details...");
    answers[1].resolve(detailsReply(asked[1][1].generation, details("s1")));
    answers[0].resolve(detailsReply(asked[0][1].generation, details("c1")));
    await Promise.all([answers[0].promise, answers[1].promise]);
    await Promise.resolve();
    expect(store.getState().details?.id).toBe("s1");
  });

  it("waits after a keyboard move, so holding an arrow key loads only where it stops", () => {
    const { store, asked, timers } = setup();
    store.show("/r", { kind: "commit", commit: "c1", parent: null }, true);
    expect(asked).toEqual([]);
    expect(timers.map((timer) => timer.ms)).toEqual([KEYBOARD_REVIEW_DELAY_MS]);
    timers[0].run();
    expect(asked).toHaveLength(1);
  });

  it("keeps the shown details while the same commit is read again, and clears them for another", async () => {
    const { store, asked, answers } = setup();
    store.show("/r", { kind: "commit", commit: "c1", parent: null }, false, 1);
    answers[0].resolve(detailsReply(asked[0][1].generation, details("c1")));
    await answers[0].promise;
    await Promise.resolve();
    const shown = store.getState().details;
    store.show("/r", { kind: "commit", commit: "c1", parent: null }, false, 2);
    expect(store.getState().details).toBe(shown);
    answers[1].resolve(detailsReply(asked[1][1].generation, details("c1")));
    await answers[1].promise;
    await Promise.resolve();
    expect(store.getState().details).toBe(shown);
    store.show("/r", { kind: "commit", commit: "c2", parent: null }, false, 2);
    expect(store.getState().details).toBeNull();
  });

  it("shows a failure with the kind's text", async () => {
    const { store, answers } = setup();
    store.show("/r", { kind: "stash", reference: "stash@{0}", expectedCommit: "s1" }, false);
    answers[0].reject("Git failed: stash changed");
    await answers[0].promise.catch(() => undefined);
    await Promise.resolve();
    expect(store.getState().error).toBe("Git failed: stash changed");
    expect(failureText(store.getState().request)).toBe("Stash details could not be loaded");
  });
});

describe("changed files", () => {
  const file = (path: string) => ({ path, oldPath: null, status: "M", additions: 1, deletions: 0, binary: false, submodule: false, oldMode: "", newMode: "", modeChanged: false });
  const files = ["src/ui/deep/x.ts", "b.txt", "src/a.ts", "a.txt", "lib/z.c"].map(file);

  it("shows folders first, merges a folder chain without files, and lists by path", () => {
    expect(changedFileRows(files, "tree").map((row) => `${"  ".repeat(row.depth)}${row.name}`)).toEqual(["lib", "  z.c", "src", "  ui/deep", "    x.ts", "  a.ts", "a.txt", "b.txt"]);
    expect(changedFileRows(files, "list").map((row) => row.name)).toEqual(["a.txt", "b.txt", "lib/z.c", "src/a.ts", "src/ui/deep/x.ts"]);
  });

  it("opens first the top folder's files, before any subfolder", () => {
    expect(firstReviewFile(files)?.path).toBe("a.txt");
    expect(firstReviewFile(files.filter((entry) => entry.path.includes("/")))?.path).toBe("lib/z.c");
    expect(firstReviewFile([])).toBeNull();
  });
});

describe("stash title", () => {
  const stashes = [
    { commit: "c1", message: "older work" },
    { commit: "c2", message: "On main: newer" },
  ];
  it("follows the stash list, which a rename changes", () => {
    expect(shownStashMessage({ kind: "stash", reference: "stash@{0}", expectedCommit: "c1" }, stashes)).toBe("older work");
  });
  it("leaves commits and stashes no longer listed to the commit's subject", () => {
    expect(shownStashMessage({ kind: "stash", reference: "stash@{1}", expectedCommit: "gone" }, stashes)).toBeNull();
    expect(shownStashMessage({ kind: "commit", commit: "c1", parent: null }, stashes)).toBeNull();
  });
});
