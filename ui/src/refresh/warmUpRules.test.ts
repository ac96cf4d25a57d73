import { describe, expect, it } from "vitest";
import { commit } from "../history/graph/graphFixtures.testSupport";
import { INITIAL_SELECTION, transitionSelection, type RepositorySelection } from "../store/selection";
import { INITIAL_VIEW, type RepositoryViewSnapshot } from "../store/viewCache";
import { change, HEAD } from "./backgroundTabs.testSupport";
import {
  historyAfterFirstPage,
  statusRefreshedView,
  switchesToDraft,
  warmedView,
  warmTrigger,
  warmVersion,
  type KeptHistory,
  type WarmedData,
} from "./warmUpRules";

const head = commit({ id: HEAD });
const older = commit({ id: "2".repeat(40) });
const oldest = commit({ id: "3".repeat(40) });
const selectedOnly = (id: string): RepositorySelection => transitionSelection(INITIAL_SELECTION, { kind: "commitSelected", id });

describe("when a tab is warmed again", () => {
  it("has a new warm version only when the workspace version or the filter moved", () => {
    expect(warmVersion(3, "author:ada")).toBe(warmVersion(3, "author:ada"));
    expect(warmVersion(4, "author:ada")).not.toBe(warmVersion(3, "author:ada"));
    expect(warmVersion(3, "")).not.toBe(warmVersion(3, "author:ada"));
  });

  const base = { tabs: ["/a", "/b"], activePath: "/a", filters: ["", ""], pageSize: 200, workspaceVersion: 0 };
  it.each([
    ["a tab opened", { tabs: ["/a", "/b", "/c"], filters: ["", "", ""] }],
    ["the tabs reordered", { tabs: ["/b", "/a"] }],
    ["another tab shown", { activePath: "/b" }],
    ["a filter applied", { filters: ["", "main"] }],
    ["the workspace version raised", { workspaceVersion: 1 }],
  ])("schedules again when %s", (_, patch) => {
    expect(warmTrigger({ ...base, ...patch })).not.toBe(warmTrigger(base));
  });
});

describe("the rows kept after a first page", () => {
  const page = { commits: [head, older], nextCursor: "c1" };
  const kept = (over: Partial<KeptHistory> = {}): KeptHistory => ({ filter: "", commits: [head, older, oldest], cursor: "c2", ...over });
  it.each<[string, KeptHistory | undefined, "kept" | "page"]>([
    ["nothing kept", undefined, "page"],
    ["kept rows that begin with the page, with more loaded", kept(), "kept"],
    ["the same rows and cursor", kept({ commits: [head, older], cursor: "c1" }), "kept"],
    ["the same rows but another cursor", kept({ commits: [head, older], cursor: "c9" }), "page"],
    ["kept rows under another filter", kept({ filter: "author:ada" }), "page"],
    ["kept rows that no longer begin with the page", kept({ commits: [older, head, oldest] }), "page"],
  ])("%s", (_, before, outcome) => {
    const after = historyAfterFirstPage(before, "", page);
    if (outcome === "kept") expect(after).toBe(before);
    else expect(after).toEqual({ filter: "", commits: page.commits, cursor: "c1" });
  });

  it("takes the page when the history now ends with it", () => {
    expect(historyAfterFirstPage(kept(), "", { commits: [head, older], nextCursor: null }).commits).toEqual([head, older]);
  });
});

describe("the draft rule", () => {
  const cleanToDirty = {
    historyMatches: true,
    selection: selectedOnly(HEAD),
    headCommit: HEAD,
    loadedIds: new Set([HEAD]),
    entriesBefore: [],
    entriesAfter: [change("a.txt")],
  };
  it("brings the draft row forward when only HEAD was selected and the clean tree changed", () => {
    expect(switchesToDraft(cleanToDirty)).toBe(true);
  });
  it.each<[string, Partial<Parameters<typeof switchesToDraft>[0]>]>([
    ["the kept rows are of another filter", { historyMatches: false }],
    ["another commit is selected", { selection: selectedOnly(older.id) }],
    ["a range is selected", { selection: { ...selectedOnly(HEAD), selectedCommitIds: new Set([HEAD, older.id]) } }],
    ["HEAD is not among the loaded rows", { loadedIds: new Set([older.id]) }],
    ["the draft row is selected already", { selection: { ...selectedOnly(HEAD), draftSelected: true } }],
    ["a stash is selected", { selection: { ...selectedOnly(HEAD), selectedStash: "s" } }],
    ["a comparison is open", { selection: { ...selectedOnly(HEAD), comparison: { base: HEAD, target: older.id } } }],
    ["the tree had changes before", { entriesBefore: [change("b.txt")] }],
    ["the tree is still clean", { entriesAfter: [{ ...change("x.log"), ignored: true }] }],
    ["the head is unborn", { headCommit: null }],
  ])("leaves the selection when %s", (_, patch) => {
    expect(switchesToDraft({ ...cleanToDirty, ...patch })).toBe(false);
  });
});

describe("the kept view after a warm-up", () => {
  const data = (over: Partial<WarmedData> = {}): WarmedData => ({
    path: "/b",
    filter: "",
    headCommit: HEAD,
    bare: false,
    referenceFilter: "",
    references: { references: ["main"] },
    history: { filter: "", commits: [head, older], cursor: null },
    status: { entries: [] },
    stashes: [{ commit: "s1" }],
    ...over,
  });
  const cached = (over: Partial<RepositoryViewSnapshot> = {}): RepositoryViewSnapshot => ({ ...INITIAL_VIEW, ...over });
  const keptRows: KeptHistory = { filter: "", commits: [head], cursor: null };

  it("holds what was read and keeps the selection made under the same filter", () => {
    const view = warmedView(cached({ selection: selectedOnly(older.id) }), keptRows, data());
    expect(view.selection.selectedCommitId).toBe(older.id);
    expect(view.referenceQuery).toEqual({ filter: "", result: { references: ["main"] } });
    expect(view.historyCommits).toEqual([head, older]);
    expect(view.workingTree).toEqual({ path: "/b", entries: [], error: null });
    expect(view.stashes).toEqual([{ commit: "s1" }]);
  });

  it.each<[string, KeptHistory | undefined, RepositorySelection]>([
    ["nothing was selected", keptRows, INITIAL_SELECTION],
    ["the selection was made under another filter", { ...keptRows, filter: "author:ada" }, selectedOnly(older.id)],
    ["nothing was kept", undefined, selectedOnly(older.id)],
  ])("selects the first commit when %s", (_, kept, selection) => {
    expect(warmedView(cached({ selection }), kept, data()).selection.selectedCommitId).toBe(HEAD);
  });

  it("keeps the kept values where a read failed", () => {
    const before = cached({
      referenceQuery: { filter: "", result: "old references" },
      workingTree: { path: "/b", entries: [change("kept.txt")], error: null },
      stashes: [{ commit: "old" }],
    });
    const view = warmedView(before, keptRows, data({ references: null, history: null, status: { error: "status failed" }, stashes: null }));
    expect(view.referenceQuery).toEqual({ filter: "", result: "old references" });
    expect(view.historyCommits).toEqual([head]);
    expect(view.workingTree).toEqual({ path: "/b", entries: [change("kept.txt")], error: "status failed" });
    expect(view.stashes).toEqual([{ commit: "old" }]);
  });

  it("drops kept rows of another filter when the history read failed", () => {
    const view = warmedView(cached(), { ...keptRows, filter: "author:ada" }, data({ history: null }));
    expect(view.historyCommits).toEqual([]);
    expect(view.selection).toEqual(INITIAL_SELECTION);
  });

  it("gives a bare tab no entries, no stashes and the bare error", () => {
    const before = cached({ workingTree: { path: "/b", entries: [change("x")], error: null }, stashes: [{ commit: "old" }] });
    const view = warmedView(before, keptRows, data({ bare: true, status: { error: "Bare repositories do not have a working tree." }, stashes: [] }));
    expect(view.workingTree).toEqual({ path: "/b", entries: [], error: "Bare repositories do not have a working tree." });
    expect(view.stashes).toEqual([]);
  });

  it("switches to the draft row, closing the commit's review, when the clean tree changed", () => {
    const before = cached({ selection: selectedOnly(HEAD), reviewDiffOpen: true, commitDetails: { id: HEAD }, filePatch: { commit: HEAD, file: "a", whitespace: "show", contextLines: 3, patch: {} } });
    const view = warmedView(before, keptRows, data({ status: { entries: [change("new.txt")] } }));
    expect(view.selection).toMatchObject({ draftSelected: true, selectedCommitId: null, selectedCommitIds: new Set() });
    expect(view).toMatchObject({ reviewDiffOpen: false, commitDetails: null, filePatch: null });
  });

  it("applies the same rule to a status read, clearing the error", () => {
    const before = cached({ selection: selectedOnly(HEAD), workingTree: { path: "/b", entries: [], error: "was failing" } });
    const view = statusRefreshedView(before, keptRows, "", HEAD, [change("new.txt")]);
    expect(view.workingTree).toEqual({ path: "/b", entries: [change("new.txt")], error: null });
    expect(view.selection.draftSelected).toBe(true);
    expect(statusRefreshedView(before, { ...keptRows, filter: "x" }, "", HEAD, [change("new.txt")]).selection.draftSelected).toBe(false);
  });
});
