import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { commit } from "../history/graph/graphFixtures.testSupport";
import type { CommitHistoryPage, StashEntry } from "../history/types";
import type { ReferenceQueryResult, WorkingTreeStatusEntry } from "../ipc";
import { emptyReferenceListing } from "../ipc/fallbacks";
import { deferred } from "../ipc/testTransport";
import { repositorySnapshot } from "../repository/snapshotFixture.testSupport";
import { statusReply } from "../repository/statusEntryFixture.testSupport";
import { transitionSelection, INITIAL_SELECTION } from "../store/selection";
import { change, FakeWindow, HEAD } from "./backgroundTabs.testSupport";
import { OtherTabsStatus } from "./otherTabsStatus";
import { TabWarmUp, type WarmUpBackend } from "./tabWarmUp";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const page = (path: string, over: Partial<CommitHistoryPage> = {}): CommitHistoryPage => ({
  contractVersion: 1,
  generation: 0,
  repository: repositorySnapshot(path),
  commits: [commit({ id: HEAD })],
  nextCursor: null,
  ...over,
});

const references = emptyReferenceListing;

const status = (path: string, entries: WorkingTreeStatusEntry[], repository = repositorySnapshot(path)) => statusReply(repository, entries);

const STASH: StashEntry = { reference: "stash@{0}", commit: "s1", baseCommit: HEAD, graphBaseCommit: null, message: "WIP on main", createdAt: 0 };

/** A backend that answers at once and writes down every call. */
function recordingBackend(calls: string[], over: Partial<WarmUpBackend> = {}): WarmUpBackend {
  return {
    queryRepositoryReferences: async ({ path, query }) => {
      calls.push(`references ${path} "${query}"`);
      return references(query);
    },
    queryCommitHistory: async (args) => {
      calls.push(`history ${args.path} "${args.query}" ${args.limit} ${args.pinnedBranches.join(",")}`);
      return page(args.path);
    },
    queryWorkingTreeStatus: async (path) => {
      calls.push(`status ${path}`);
      return status(path, [change("a.txt")]);
    },
    listStashes: async ({ path }) => {
      calls.push(`stashes ${path}`);
      return [STASH];
    },
    ...over,
  };
}

const idleAfter = (ms: number) => (callback: () => void) => {
  const handle = setTimeout(callback, ms);
  return () => clearTimeout(handle);
};

describe("warming the tabs in the background", () => {
  it("reads each other tab's references, first page, status and stashes half a second after a change, once idle", async () => {
    const window = new FakeWindow(["/a", "/b", "/c"]);
    window.filters.set("/c", "author:ada");
    const calls: string[] = [];
    const timeouts: number[] = [];
    const warm = new TabWarmUp(window, recordingBackend(calls), {
      whenIdle: (callback, timeout) => {
        timeouts.push(timeout);
        return idleAfter(300)(callback);
      },
    });
    warm.changed();
    await vi.advanceTimersByTimeAsync(799);
    expect(calls).toEqual([]);
    expect(timeouts).toEqual([1_000]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual([
      'references /b ""',
      'history /b "" 200 main',
      "status /b",
      "stashes /b",
      'references /c ""',
      'history /c "author:ada" 200 main',
      "status /c",
      "stashes /c",
    ]);
    const view = window.views.get("/b")!;
    expect(view.workingTree.entries).toEqual([change("a.txt")]);
    expect(view.stashes).toEqual([STASH]);
    // Never looked at, HEAD selected, and changes in it: the draft row comes first.
    expect(view.selection.draftSelected).toBe(true);
    expect(window.views.get("/c")!.selection.draftSelected).toBe(true);
    expect(window.rows.get("/c")).toMatchObject({ filter: "author:ada", cursor: null });
    expect(window.dirty.get("/b")).toBe(1);
    expect(window.replaced.map((tab) => tab.path)).toEqual(["/b", "/c"]);
  });

  it("does nothing while a single tab is open", async () => {
    const window = new FakeWindow(["/a"]);
    const calls: string[] = [];
    new TabWarmUp(window, recordingBackend(calls), { whenIdle: idleAfter(0) }).changed();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(calls).toEqual([]);
  });

  it("warms a tab again only when its warm version moved on", async () => {
    const window = new FakeWindow(["/a", "/b", "/c"]);
    const calls: string[] = [];
    const warm = new TabWarmUp(window, recordingBackend(calls), { whenIdle: idleAfter(0) });
    const warmed = async () => {
      warm.changed();
      await vi.advanceTimersByTimeAsync(600);
      const paths = calls.filter((call) => call.startsWith("history")).map((call) => call.split(" ")[1]);
      calls.length = 0;
      return paths;
    };
    expect(await warmed()).toEqual(["/b", "/c"]);
    expect(await warmed()).toEqual([]); // nothing changed, nothing scheduled
    window.active = "/b";
    expect(await warmed()).toEqual(["/a"]); // the tab left behind; /c is as warm as it was
    window.filters.set("/c", "main");
    expect(await warmed()).toEqual(["/c"]);
    window.version += 1;
    expect(await warmed()).toEqual(["/a", "/c"]);
  });

  it("runs one call at a time and stops after the current call when something changes", async () => {
    const window = new FakeWindow(["/a", "/b", "/c"]);
    const calls: string[] = [];
    const answer = deferred<ReferenceQueryResult>();
    let open = 0;
    let most = 0;
    const backend = recordingBackend(calls, {
      queryRepositoryReferences: ({ path }) => {
        calls.push(`references ${path}`);
        open += 1;
        most = Math.max(most, open);
        return path === "/b" ? (answer.promise.finally(() => (open -= 1))) : Promise.resolve(references("")).finally(() => (open -= 1));
      },
    });
    const warm = new TabWarmUp(window, backend, { whenIdle: idleAfter(0) });
    warm.changed();
    await vi.advanceTimersByTimeAsync(600);
    expect(calls).toEqual(["references /b"]);
    window.active = "/c";
    warm.changed();
    answer.resolve(references(""));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toEqual(["references /b"]); // stopped after the call under way
    expect(window.views.has("/b")).toBe(false);
    await vi.advanceTimersByTimeAsync(600);
    expect(calls.filter((call) => call.startsWith("references"))).toEqual(["references /b", "references /a", "references /b"]);
    expect(most).toBe(1);
  });

  it("gives a bare tab no status or stash reads and the bare error", async () => {
    const window = new FakeWindow(["/a", "/b"], "/a", { "/b": { isBare: true } });
    const calls: string[] = [];
    new TabWarmUp(window, recordingBackend(calls), { whenIdle: idleAfter(0) }).changed();
    await vi.advanceTimersByTimeAsync(600);
    expect(calls).toEqual(['references /b ""', 'history /b "" 200 main']);
    expect(window.views.get("/b")!.workingTree).toEqual({ path: "/b", entries: [], error: "Bare repositories do not have a working tree." });
    expect(window.dirty.get("/b")).toBe(0);
  });

  it("keeps the kept values when reads fail, and sets the status error", async () => {
    const window = new FakeWindow(["/a", "/b"]);
    window.viewWith("/b", { referenceQuery: { filter: "", result: "old" }, stashes: [{ commit: "old" }], workingTree: { path: "/b", entries: [change("kept")], error: null } });
    window.rows.set("/b", { filter: "", commits: [commit({ id: HEAD })], cursor: "more" });
    const fail = () => Promise.reject(new Error("repository is locked"));
    const warm = new TabWarmUp(window, recordingBackend([], { queryRepositoryReferences: fail, queryCommitHistory: fail, queryWorkingTreeStatus: fail, listStashes: fail }), { whenIdle: idleAfter(0) });
    warm.changed();
    await vi.advanceTimersByTimeAsync(600);
    const view = window.views.get("/b")!;
    expect(view.referenceQuery).toEqual({ filter: "", result: "old" });
    expect(view.stashes).toEqual([{ commit: "old" }]);
    expect(view.workingTree).toEqual({ path: "/b", entries: [change("kept")], error: "repository is locked" });
    expect(window.rows.get("/b")!.cursor).toBe("more");
  });

  it("stops waiting when stopped", async () => {
    const window = new FakeWindow(["/a", "/b"]);
    const calls: string[] = [];
    const warm = new TabWarmUp(window, recordingBackend(calls), { whenIdle: idleAfter(0) });
    warm.changed();
    warm.stop();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(calls).toEqual([]);
  });
});

describe("other tabs' status", () => {
  const headOnly = transitionSelection(INITIAL_SELECTION, { kind: "commitSelected", id: HEAD });

  it("reads every 60 s the status of each background tab that has a kept view and is not bare", async () => {
    const window = new FakeWindow(["/a", "/b", "/c", "/d"], "/a", { "/d": { isBare: true } });
    window.viewWith("/b", { selection: headOnly, workingTree: { path: "/b", entries: [], error: "old failure" } });
    window.viewWith("/d", {});
    window.rows.set("/b", { filter: "", commits: [commit({ id: HEAD })], cursor: null });
    const asked: string[] = [];
    const moved = repositorySnapshot("/b", { head: { kind: "branch", name: "main", commit: "9".repeat(40) } });
    const others = new OtherTabsStatus(window, {
      queryWorkingTreeStatus: async (path) => {
        asked.push(path);
        return status(path, [change("x")], moved);
      },
    });
    others.changed();
    await vi.advanceTimersByTimeAsync(59_999);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toEqual(["/b"]);
    expect(window.dirty.get("/b")).toBe(1);
    const view = window.views.get("/b")!;
    expect(view.workingTree).toEqual({ path: "/b", entries: [change("x")], error: null });
    // The snapshot's new head is not the selected commit any more: no draft switch.
    expect(view.selection.draftSelected).toBe(false);
    expect(window.replaced).toEqual([moved]);
    others.stop();
  });

  it("brings the draft row forward in a tab whose clean tree changed", async () => {
    const window = new FakeWindow(["/a", "/b"]);
    window.viewWith("/b", { selection: headOnly });
    window.rows.set("/b", { filter: "", commits: [commit({ id: HEAD })], cursor: null });
    const others = new OtherTabsStatus(window, { queryWorkingTreeStatus: async (path) => status(path, [change("x")]) });
    others.changed();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(window.views.get("/b")!.selection.draftSelected).toBe(true);
    others.stop();
  });

  it("ignores failures, waits again after a change of the tab list, and has no timer for a single tab", async () => {
    const window = new FakeWindow(["/a", "/b"]);
    window.viewWith("/b", {});
    const asked: string[] = [];
    const others = new OtherTabsStatus(window, {
      queryWorkingTreeStatus: async (path) => {
        asked.push(path);
        throw new Error("busy");
      },
    });
    others.changed();
    await vi.advanceTimersByTimeAsync(30_000);
    window.tabList = window.tabList.slice(0, 1);
    others.changed();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(asked).toEqual([]);
    window.tabList = [...window.tabList, repositorySnapshot("/b")];
    others.changed();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(asked).toEqual(["/b"]);
    expect(window.views.get("/b")!.workingTree.error).toBeNull();
    others.stop();
  });
});
