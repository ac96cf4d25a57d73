import { describe, expect, it } from "vitest";
import { plannedBlock, sideLines, type ConflictRegion, type ConflictResolutionState } from "./conflictPlan";
import { ConflictStore } from "./conflictStore";

const region = (index: number, startLine: number, current: string, incoming: string): ConflictRegion => ({
  index,
  startLine,
  endLine: startLine + 4,
  currentLabel: "main",
  baseLabel: null,
  incomingLabel: "topic",
  current,
  base: null,
  incoming,
});

const state = (worktree: string, conflicts: ConflictRegion[] = [region(0, 1, "a\n", "b\n")]): ConflictResolutionState => ({
  contractVersion: 1,
  path: "f.txt",
  resolutionState: conflicts.length === 0 ? "readyToStage" : "inline",
  resolutionReason: null,
  currentLabel: "main",
  incomingLabel: "topic",
  base: null,
  current: null,
  incoming: null,
  worktree,
  conflicts,
});

const MARKED = "<<<<<<< main\na\n=======\nb\n>>>>>>> topic\n";
const operation = { repositoryPath: "/r", state: "merge", commits: [{ id: "c1" }], conflictedPaths: ["f.txt"] };

function setup(reads: ConflictResolutionState[], applied: ConflictResolutionState[] = []) {
  const log: string[] = [];
  const staged: string[] = [];
  const store = new ConflictStore(
    {
      queryConflictResolution: async () => {
        log.push("read");
        return reads.shift() as ConflictResolutionState;
      },
      applyConflictResolution: async (args) => {
        log.push(`apply ${args.conflictIndex} ${JSON.stringify(args.customContent ?? args.choice)}`);
        return applied.shift() ?? state("", []);
      },
    },
    {
      repositoryPath: () => "/r",
      stage: async (paths) => {
        log.push(`stage ${paths.join(",")}`);
        staged.push(...paths);
      },
      showStaged: (path) => log.push(`show staged ${path}`),
      refreshWorkingTree: () => log.push("refresh"),
      reportError: (text) => log.push(`error ${text}`),
      stagedPaths: () => staged,
      openConflicted: () => null,
      showUnstaged: (path) => log.push(`show unstaged ${path}`),
    },
  );
  store.followOperation(operation);
  return { store, log };
}

const writes = (log: string[]) => log.filter((entry) => entry.startsWith("apply") || entry.startsWith("stage"));

describe("conflict store", () => {
  it("shows the stored state of a file with planned blocks without reading it again", async () => {
    const reviewed = state(MARKED);
    const { store, log } = setup([reviewed]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    await store.show("f.txt");
    expect(log).toEqual(["read"]);
    expect(store.plannedFor("f.txt").get(0)).toEqual(plannedBlock(0, sideLines(reviewed.conflicts[0], "incoming")));
  });

  it("accepting plans the file, completed with the current side, and writes nothing", async () => {
    const reviewed = state(MARKED, [region(0, 1, "a\n", "b\n"), region(1, 7, "c\n", "d\n")]);
    const { store, log } = setup([reviewed]);
    await store.show("f.txt");
    store.setBlock("f.txt", plannedBlock(1, sideLines(reviewed.conflicts[1], "incoming")));
    store.accept("f.txt");
    expect(writes(log)).toEqual([]);
    expect(log).toContain("show staged f.txt");
    expect(store.isResolved("f.txt")).toBe(true);
    expect([...store.plannedFor("f.txt").values()].map((block) => block.content)).toEqual(["a\n", "d\n"]);
    expect(store.getState().annotations.get("f.txt")).toEqual([
      { content: "a", tone: "current" },
      { content: "d", tone: "incoming" },
    ]);
  });

  it("staging a file of three conflicts with only the second edited writes current, edited, current, then stages", async () => {
    const reviewed = state(MARKED, [region(0, 1, "a\n", "b\n"), region(1, 7, "c\n", "d\n"), region(2, 13, "e\n", "f\n")]);
    const afterFirst = state("x", [region(0, 3, "c\n", "d\n"), region(1, 9, "e\n", "f\n")]);
    const afterSecond = state("y", [region(0, 5, "e\n", "f\n")]);
    const { store, log } = setup([reviewed, reviewed], [afterFirst, afterSecond]);
    await store.show("f.txt");
    store.setBlock("f.txt", plannedBlock(1, [{ content: "mine", origin: "edited", source: null }]));
    expect(store.conflictedAmong(["f.txt"])).toEqual(["f.txt"]);
    expect(await store.stageConflicted(["f.txt"], ["f.txt"])).toBe(true);
    expect(writes(log)).toEqual(['apply 0 "a\\n"', 'apply 0 "mine\\n"', 'apply 0 "e\\n"', "stage f.txt"]);
    expect(store.getState().sets.known.has("f.txt")).toBe(false);
    expect(store.plannedFor("f.txt").size).toBe(0);
  });

  it("an outside edit after planning reopens the file with refreshed conflicts and writes nothing", async () => {
    const edited = state("<<<<<<< main\nA\n=======\nb\n>>>>>>> topic\n");
    const { store, log } = setup([state(MARKED), edited]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    store.accept("f.txt");
    expect(await store.stageConflicted(["f.txt"], ["f.txt"])).toBe(false);
    expect(writes(log)).toEqual([]);
    expect(store.plannedFor("f.txt").size).toBe(0);
    expect(store.getState().sets.reopened.has("f.txt")).toBe(true);
    expect(store.isResolved("f.txt")).toBe(false);
    expect(store.lastState("f.txt")?.worktree).toContain("A\n");
    expect(log).toContain('error "f.txt" changed outside the app. The remaining conflicts have been refreshed; review them before accepting the resolution.');
  });

  it("unstaging a planned resolution takes it back, its blocks kept, without a backend call", async () => {
    const { store, log } = setup([state(MARKED)]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    store.accept("f.txt");
    expect(store.takeBack(["f.txt", "other.txt"])).toEqual(["other.txt"]);
    expect(log.filter((entry) => entry !== "show staged f.txt")).toEqual(["read", "show unstaged f.txt"]);
    expect(store.isResolved("f.txt")).toBe(false);
    expect(store.plannedFor("f.txt").get(0)?.content).toBe("b\n");
  });

  it("writes every resolved file before an operation continues, without opening them", async () => {
    const reviewed = state(MARKED);
    const { store, log } = setup([reviewed, reviewed]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    store.accept("f.txt");
    expect(await store.writeAllPlanned()).toBe(true);
    expect(writes(log)).toEqual(['apply 0 "b\\n"', "stage f.txt"]);
  });

  it("another operation forgets what was planned for the last one", async () => {
    const { store } = setup([state(MARKED)]);
    await store.show("f.txt");
    store.accept("f.txt");
    store.followOperation({ ...operation, commits: [{ id: "c2" }] });
    expect(store.isResolved("f.txt")).toBe(false);
    expect(store.plannedFor("f.txt").size).toBe(0);
    expect(store.getState().sets.known.has("f.txt")).toBe(true);
  });

  it("applies a delete/modify choice at once on the latest content, then stages", async () => {
    const { store, log } = setup([state("kept\n")]);
    await store.choose("f.txt", "incoming");
    expect(log).toEqual(["read", 'apply 0 "incoming"', "stage f.txt", "show staged f.txt"]);
  });
});

describe("conflict store after an outside edit", () => {
  it("stages a file the editor left without markers at once", async () => {
    const { store, log } = setup([state(MARKED), state("resolved\n", []), state("resolved\n", [])]);
    await store.show("f.txt");
    await store.afterOutsideEdit("f.txt");
    expect(writes(log)).toEqual(["stage f.txt"]);
    expect(log).toContain("refresh");
  });

  it("shows what the editor left and drops the blocks planned on the content before", async () => {
    const edited = state("<<<<<<< main\nA\n=======\nb\n>>>>>>> topic\n");
    const { store, log } = setup([state(MARKED), edited]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    await store.afterOutsideEdit("f.txt");
    expect(writes(log)).toEqual([]);
    expect(store.getState().state).toEqual(edited);
    expect(store.plannedFor("f.txt").size).toBe(0);
  });

  it("keeps the planned blocks when the editor changed nothing", async () => {
    const { store } = setup([state(MARKED), state(MARKED)]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    await store.afterOutsideEdit("f.txt");
    expect(store.plannedFor("f.txt").get(0)?.content).toBe("b\n");
  });
});
