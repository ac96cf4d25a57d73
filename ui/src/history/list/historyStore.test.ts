import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { repositorySnapshot } from "../../repository/snapshotFixture.testSupport";
import { INITIAL_SELECTION, transitionSelection, type RepositorySelection, type SelectionTransition } from "../../store/selection";
import type { CommitHistoryPage, CommitSearchResult, HistoryCommit } from "../types";
import { backendFailure } from "../../ipc/backendFailure.testSupport";
import { DRAFT_ROW_ID } from "./historyRows";
import type { CommandArguments } from "../../ipc";
import { HISTORY_PAGE_LIMIT } from "./historyPages";
import { createHistoryStore, type SearchQueryArgs } from "./historyStore";

type HistoryQueryArgs = CommandArguments["query_commit_history"];

const REWRITTEN = "commit history changed; reload from the first page";

const hex = (n: number) => n.toString(16).padStart(8, "0");
// Ids are "c0" + index so prefixes are predictable; commit 0 is the newest.
function commit(index: number, subject = `Commit number ${index}`): HistoryCommit {
  const id = `c0${hex(index)}${"0".repeat(30)}`;
  return {
    id,
    shortId: id.slice(0, 7),
    subject,
    body: `${subject}\n\nBody text ${index}`,
    authorName: index % 2 ? "Ada" : "Brian",
    authorEmail: "dev@example.com",
    authoredAt: 1_700_000_000 - index,
    parents: [],
    references: [],
    lane: 0,
    parentLanes: [],
    passingLanes: [],
    laneCount: 1,
    additions: 0,
    deletions: 0,
  };
}

const snapshot = repositorySnapshot("/repo");

interface Pending<T, R> {
  args: T;
  resolve(value: R): void;
  reject(error: unknown): void;
}

// A backend over a list of commits whose replies the test releases one by one.
class FakeBackend {
  commits: HistoryCommit[];
  historyCalls: Pending<HistoryQueryArgs, CommitHistoryPage>[] = [];
  searchCalls: Pending<SearchQueryArgs, CommitSearchResult>[] = [];
  auto = true;
  /** The next page's failure: a message, or a failure as the bridge hands it over. */
  failNext: unknown = null;
  constructor(count: number) {
    this.commits = Array.from({ length: count }, (_, i) => commit(i));
  }
  page(args: HistoryQueryArgs): CommitHistoryPage {
    const cursor = args.cursor ?? null;
    const start = cursor === null ? 0 : Number((JSON.parse(cursor) as { skip: number }).skip);
    const end = start + (args.limit ?? HISTORY_PAGE_LIMIT);
    return {
      contractVersion: 1,
      generation: args.generation,
      repository: snapshot,
      commits: this.commits.slice(start, end).map((c) => ({ ...c })),
      nextCursor: end < this.commits.length ? JSON.stringify({ skip: end }) : null,
    };
  }
  queryCommitHistory = (args: HistoryQueryArgs): Promise<CommitHistoryPage> => {
    if (this.failNext !== null) {
      const failure = this.failNext;
      this.failNext = null;
      return Promise.reject(typeof failure === "string" ? new Error(failure) : failure);
    }
    if (this.auto) return Promise.resolve(this.page(args));
    return new Promise((resolve, reject) => this.historyCalls.push({ args, resolve: resolve, reject }));
  };
  queryCommitSearch = (args: SearchQueryArgs): Promise<CommitSearchResult> =>
    new Promise((resolve, reject) => this.searchCalls.push({ args, resolve: resolve, reject }));
}

function setup(count: number, rows?: (commits: HistoryCommit[]) => string[]) {
  const backend = new FakeBackend(count);
  let selection: RepositorySelection = INITIAL_SELECTION;
  const host = {
    applySnapshot: vi.fn(),
    invalidateHistory: vi.fn(),
    selection: () => selection,
    select: vi.fn((transition: SelectionTransition) => {
      selection = transitionSelection(selection, transition);
    }),
    headId: () => backend.commits[0]?.id ?? null,
    rowIds: () => (rows ? rows(store.getState().commits) : store.getState().commits.map((c) => c.id)),
    addContextFilter: vi.fn(),
    message: vi.fn(),
  };
  const store = createHistoryStore(backend, host);
  host.invalidateHistory.mockImplementation(() => void store.load({ path: "/repo", filter: "", pinnedBranches: [] }));
  return { backend, host, store, selection: () => selection };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("paging", () => {
  it("loads the first page, then further pages until the history ends", async () => {
    const { store, backend } = setup(450);
    await store.load({ path: "/repo", filter: "main", pinnedBranches: ["main"] });
    expect(store.getState().commits).toHaveLength(200);
    expect(store.getState().cursor).not.toBeNull();
    await store.loadMore();
    await store.loadMore();
    expect(store.getState().commits.map((c) => c.id)).toEqual(backend.commits.map((c) => c.id));
    expect(store.getState().cursor).toBeNull();
    await store.loadMore();
    expect(store.getState().commits).toHaveLength(450);
  });

  it("sends the filter, limit, generation and pinned branches", async () => {
    const { store, backend } = setup(10);
    const spy = vi.spyOn(backend, "queryCommitHistory");
    await store.load({ path: "/repo", filter: "tag:v1", pinnedBranches: ["main", "dev"] });
    expect(spy.mock.calls[0][0]).toEqual({ path: "/repo", query: "tag:v1", cursor: null, limit: 200, generation: 1, pinnedBranches: ["main", "dev"] });
  });

  it("drops a reply of a superseded load", async () => {
    const { store, backend } = setup(5);
    backend.auto = false;
    const first = store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    const second = store.load({ path: "/repo", filter: "tag:x", pinnedBranches: [] });
    backend.historyCalls[1].resolve({ ...backend.page(backend.historyCalls[1].args), commits: [commit(3)] });
    backend.historyCalls[0].resolve(backend.page(backend.historyCalls[0].args));
    await Promise.all([first, second]);
    expect(store.getState().commits.map((c) => c.id)).toEqual([commit(3).id]);
    expect(store.getState().filter).toBe("tag:x");
  });

  it("keeps the list object when the first page is unchanged", async () => {
    const { store } = setup(5);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    const before = store.getState().commits;
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    expect(store.getState().commits).toBe(before);
  });

  it("shows restored rows without a loading state", async () => {
    const { store, backend } = setup(5);
    backend.auto = false;
    const loading = store.load({ path: "/repo", filter: "", pinnedBranches: [], restored: { commits: [commit(0)], cursor: null } });
    expect(store.getState().loading).toBe(false);
    expect(store.getState().commits).toHaveLength(1);
    backend.historyCalls[0].resolve(backend.page(backend.historyCalls[0].args));
    await loading;
    expect(store.getState().commits).toHaveLength(5);
  });

  it.each([
    ["a page", "loadMore", backendFailure(`Git failed: ${REWRITTEN}`, "stale")],
    ["the first page", "load", backendFailure(`Git failed: ${REWRITTEN}`, "stale")],
  ])("reloads silently when history changed under %s", async (_name, which, failure) => {
    const { store, backend, host } = setup(300);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    backend.commits = Array.from({ length: 300 }, (_, i) => commit(i + 1000));
    backend.failNext = failure;
    if (which === "loadMore") await store.loadMore();
    else await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    await flush();
    expect(host.invalidateHistory).toHaveBeenCalledTimes(1);
    expect(store.getState().error).toBeNull();
    expect(store.getState().commits[0].id).toBe(commit(1000).id);
    expect(store.getState().loadingMore).toBe(false);
  });

  it.each([
    ["a plain message", "commit history cursor is invalid", "commit history cursor is invalid"],
    ["a message that only reads as a rewritten history", `Git failed: ${REWRITTEN}`, `Git failed: ${REWRITTEN}`],
    ["a refusal, without the git prefix", backendFailure("Git failed: commit history cursor is invalid", "refused"), "Commit history cursor is invalid."],
    ["a failed git run, as git said it", backendFailure("Git failed: fatal: bad object c0", "unclassified"), "Git failed: fatal: bad object c0"],
  ])("shows any other failure and keeps the rows: %s", async (_name, failure, shown) => {
    const { store, backend } = setup(300);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    backend.failNext = failure;
    await store.loadMore();
    expect(store.getState().error).toBe(shown);
    expect(store.getState().commits).toHaveLength(200);
  });

  it("clears everything without a repository", async () => {
    const { store, selection } = setup(3);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    await store.load({ path: null, filter: "", pinnedBranches: [] });
    expect(store.getState().commits).toEqual([]);
    expect(selection().selectedCommitId).toBeNull();
  });
});

describe("revealing commits beyond the loaded pages", () => {
  it("walks pages until a checked-out tip is loaded, then selects and scrolls to it", async () => {
    const { store, backend, selection } = setup(700);
    const spy = vi.spyOn(backend, "queryCommitHistory");
    const tip = backend.commits[650].id;
    store.setPendingCheckout(tip);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    expect(spy).toHaveBeenCalledTimes(4);
    expect(selection().selectedCommitId).toBe(tip);
    expect(store.getState().scrollRequest?.id).toBe(tip);
    expect(store.getState().loadingMore).toBe(false);
  });

  it("jumps to a prefix, and reports a commit the history does not hold", async () => {
    const { store, backend, selection } = setup(450);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    expect(await store.jumpTo(backend.commits[420].id.slice(0, 10))).toBe(true);
    expect(selection().selectedCommitId).toBe(backend.commits[420].id);
    expect(await store.jumpTo("ffffffff")).toBe(false);
    expect(selection().selectedCommitId).toBe(backend.commits[420].id);
  });

  it("ends stale when a new load starts meanwhile", async () => {
    const { store, backend } = setup(450);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    backend.auto = false;
    const walk = store.loadUpTo(backend.commits[420].id);
    void store.load({ path: "/repo", filter: "x", pinnedBranches: [] });
    backend.historyCalls[0].resolve(backend.page(backend.historyCalls[0].args));
    expect(await walk).toBe("stale");
  });
});

describe("going to a stash", () => {
  it("loads history up to the stash's base, then scrolls to its row", async () => {
    let rows: (commits: HistoryCommit[]) => string[] = (commits) => commits.map((c) => c.id);
    const context = setup(450, (commits) => rows(commits));
    const base = context.backend.commits[430].id;
    rows = (commits) => {
      const ids = commits.map((c) => c.id);
      return ids.includes(base) ? [...ids, "stash:s9"] : ids;
    };
    await context.store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    await context.store.goToStash({ commit: "s9", baseCommit: base });
    expect(context.selection().selectedStash).toBe("s9");
    expect(context.store.getState().commits).toHaveLength(450);
    expect(context.store.getState().scrollRequest?.id).toBe("stash:s9");
  });

  it("selects a reflog commit without scrolling", async () => {
    const { store, selection } = setup(3);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    const before = store.getState().scrollRequest;
    store.goToReflogCommit("f".repeat(40));
    expect(selection().selectedCommitId).toBe("f".repeat(40));
    expect(store.getState().scrollRequest).toBe(before);
  });
});

describe("selection", () => {
  const withStash = (commits: HistoryCommit[]) => [DRAFT_ROW_ID, commits[0].id, "stash:s1", ...commits.slice(1).map((c) => c.id)];

  it("focuses HEAD after the first page", async () => {
    const { store, backend, selection } = setup(5);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    expect(selection().selectedCommitId).toBe(backend.commits[0].id);
  });

  it("extends with Shift+ArrowDown over stash rows, which stay out of the range", async () => {
    const { store, backend, selection } = setup(5, withStash);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    const ids = backend.commits.map((c) => c.id);
    store.handleKey("ArrowDown", true);
    expect(selection().selectedCommitId).toBe(ids[0]);
    store.selectRow(ids[0], { shift: false, toggle: false });
    store.selectRow(ids[2], { shift: true, toggle: false });
    expect([...selection().selectedCommitIds]).toEqual([ids[0], ids[1], ids[2]]);
    expect(selection().anchorId).toBe(ids[0]);
  });

  it.each([
    ["ArrowDown", 1],
    ["j", 1],
    ["ArrowUp", 0],
    ["k", 0],
    ["Home", 0],
    ["End", 4],
  ])("%s moves the focus and defers details", async (key, expected) => {
    const { store, backend, selection } = setup(5);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    expect(store.handleKey(key, false)).toBe(true);
    expect(selection().selectedCommitId).toBe(backend.commits[expected].id);
    expect(store.getState().detailsDeferred).toBe(true);
    expect(store.getState().scrollRequest?.id).toBe(backend.commits[expected].id);
  });

  it("moves from a commit onto the draft row and a stash row", async () => {
    const { store, selection } = setup(3, withStash);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    store.handleKey("ArrowUp", false);
    expect(selection().draftSelected).toBe(true);
    store.handleKey("ArrowDown", false);
    store.handleKey("ArrowDown", false);
    expect(selection().selectedStash).toBe("s1");
    expect(store.handleKey("x", false)).toBe(false);
  });

  it("toggles with Ctrl and never scrolls on a plain click", async () => {
    const { store, backend, selection } = setup(3);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    const before = store.getState().scrollRequest;
    store.selectRow(backend.commits[2].id, { shift: false, toggle: true });
    expect([...selection().selectedCommitIds].sort()).toEqual([backend.commits[0].id, backend.commits[2].id].sort());
    store.selectRow(backend.commits[1].id, { shift: false, toggle: false });
    expect(store.getState().scrollRequest).toBe(before);
  });

  it.each([
    ["nothing focused", null, "Select a commit first, then right-click another commit to compare."],
    ["the same commit", 0, "Select two different commits to compare."],
    ["two commits", 1, null],
  ])("compares with %s", async (_name, focus, message) => {
    const { store, backend, host, selection } = setup(3);
    await store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    if (focus === null) host.select({ kind: "reset" });
    const target = backend.commits[focus === 1 ? 2 : 0].id;
    store.compareWith(target);
    if (message) expect(host.message).toHaveBeenCalledWith(message);
    else expect(selection().comparison).toEqual({ base: backend.commits[0].id, target });
  });
});

describe("search", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function loaded(count: number) {
    const context = setup(count);
    context.backend.commits[3] = commit(3, "Fix the login crash");
    await context.store.load({ path: "/repo", filter: "main", pinnedBranches: [] });
    return context;
  }

  it.each([
    ["sha:c0000000", 5, "1/5"],
    ["c000000", 5, "1/5"],
    ["LOGIN", 1, "1/1"],
    ["nothing here", 0, "No results"],
    ["  ", 0, "Find"],
  ])("finds %j locally", async (text, count) => {
    const { store } = await loaded(5);
    store.setSearchText(text);
    expect(store.getState().search.results).toHaveLength(count);
    expect(store.getState().search.index).toBe(count ? 0 : -1);
  });

  it("reads four digits after sha: as a hash prefix and alone as text", async () => {
    const context = setup(3);
    context.backend.commits[1] = { ...commit(1), id: "abcd" + "1".repeat(36) };
    context.backend.commits[2] = { ...commit(2, "release abcd notes"), id: "9".repeat(40) };
    await context.store.load({ path: "/repo", filter: "", pinnedBranches: [] });
    context.store.setSearchText("sha:abcd");
    expect(context.store.getState().search.results).toEqual(["abcd" + "1".repeat(36)]);
    context.store.setSearchText("abcd");
    expect(context.store.getState().search.results).toEqual(["abcd" + "1".repeat(36), "9".repeat(40)]);
  });

  it("searches the bodies only with the toggle", async () => {
    const { store } = await loaded(5);
    store.setSearchText("body text 4");
    expect(store.getState().search.results).toEqual([]);
    store.setIncludeBody(true);
    expect(store.getState().search.results).toHaveLength(1);
  });

  it("asks the backend after 150 ms of quiet and takes only the latest answer", async () => {
    const { store, backend, host } = await loaded(5);
    store.setSearchText("sha:c00000");
    vi.advanceTimersByTime(100);
    store.setSearchText("sha:c000000");
    vi.advanceTimersByTime(149);
    expect(backend.searchCalls).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(backend.searchCalls).toHaveLength(1);
    expect(backend.searchCalls[0].args).toMatchObject({ query: "sha:c000000", searchQuery: "sha:c000000", includeBody: false });
    store.setSearchText("login");
    vi.advanceTimersByTime(150);
    expect(backend.searchCalls[1].args).toMatchObject({ query: "main", searchQuery: "login" });
    backend.searchCalls[0].resolve({ contractVersion: 1, generation: backend.searchCalls[0].args.generation, repository: snapshot, matches: ["x"] });
    await vi.runAllTimersAsync();
    expect(store.getState().search.results).toEqual([commit(3).id]);
    backend.searchCalls[1].resolve({ contractVersion: 1, generation: backend.searchCalls[1].args.generation, repository: snapshot, matches: [commit(3).id, commit(4).id] });
    await vi.runAllTimersAsync();
    expect(store.getState().search.results).toEqual([commit(3).id, commit(4).id]);
    expect(host.applySnapshot).toHaveBeenCalled();
  });

  it("moves to the next result when Enter is pressed twice on the same one", async () => {
    const { store, backend, selection } = await loaded(5);
    store.selectRow(backend.commits[4].id, { shift: false, toggle: false });
    store.setSearchText("commit number");
    await store.enter();
    const first = store.getState().search.results[0];
    expect(selection().selectedCommitId).toBe(first);
    await store.enter();
    expect(store.getState().search.index).toBe(1);
    expect(selection().selectedCommitId).toBe(store.getState().search.results[1]);
  });

  it("cycles through results both ways", async () => {
    const { store } = await loaded(5);
    store.setSearchText("commit number");
    const count = store.getState().search.results.length;
    await store.step(-1);
    expect(store.getState().search.index).toBe(count - 1);
    await store.step(1);
    expect(store.getState().search.index).toBe(0);
  });

  it("narrows to a hash prefix that is not loaded", async () => {
    const { store, host } = await loaded(5);
    store.setSearchText("sha:deadbeef");
    await store.enter();
    expect(host.addContextFilter).toHaveBeenCalledWith("sha:deadbeef");
  });

  it("closes with Escape", async () => {
    const { store } = await loaded(5);
    store.openSearch();
    store.setSearchText("login");
    expect(store.handleKey("Escape", false)).toBe(true);
    expect(store.getState().search).toMatchObject({ open: false, text: "", results: [] });
  });
});
