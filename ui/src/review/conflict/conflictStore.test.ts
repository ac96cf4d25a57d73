import { describe, expect, it } from "vitest";
import { plannedBlock, sideLines, type ConflictResolutionState } from "./conflictPlan";
import { ConflictStore } from "./conflictStore";

const state = (worktree: string): ConflictResolutionState => ({
  path: "f.txt",
  resolutionState: "inline",
  resolutionReason: null,
  currentLabel: "main",
  incomingLabel: "topic",
  base: null,
  current: null,
  incoming: null,
  worktree,
  conflicts: [{ index: 0, startLine: 1, endLine: 5, currentLabel: "main", baseLabel: null, incomingLabel: "topic", current: "a\n", base: null, incoming: "b\n" }],
});

function setup(reads: ConflictResolutionState[]) {
  const log: string[] = [];
  const store = new ConflictStore(
    {
      read: async () => {
        log.push("read");
        return reads.shift() as ConflictResolutionState;
      },
      apply: async (args) => {
        log.push(`apply ${args.customContent ?? args.choice}`);
        return { ...state(""), conflicts: [] };
      },
    },
    {
      repositoryPath: () => "/r",
      stage: async (paths) => void log.push(`stage ${paths.join(",")}`),
      showStaged: (path) => log.push(`show staged ${path}`),
      refreshWorkingTree: () => log.push("refresh"),
      reportError: (text) => log.push(`error ${text}`),
    },
  );
  return { store, log };
}

describe("conflict store", () => {
  it("shows the stored state of a file with planned blocks without reading it again", async () => {
    const reviewed = state("<<<<<<< main\na\n=======\nb\n>>>>>>> topic\n");
    const { store, log } = setup([reviewed]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    await store.show("f.txt");
    expect(log).toEqual(["read"]);
    expect(store.plannedFor("f.txt").get(0)).toEqual(plannedBlock(0, sideLines(reviewed.conflicts[0], "incoming")));
  });

  it("drops the planned blocks of a file edited outside, reports it and writes nothing", async () => {
    const reviewed = state("<<<<<<< main\na\n=======\nb\n>>>>>>> topic\n");
    const { store, log } = setup([reviewed, state("<<<<<<< main\nA\n=======\nb\n>>>>>>> topic\n")]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    expect(await store.accept("f.txt")).toBe(false);
    expect(store.plannedFor("f.txt").size).toBe(0);
    expect(store.getState().state?.worktree).toContain("A\n");
    expect(log.filter((entry) => entry.startsWith("apply") || entry.startsWith("stage"))).toEqual([]);
    expect(log).toContain('error "f.txt" changed outside the app. The remaining conflicts have been refreshed; review them before accepting the resolution.');
  });

  it("writes every planned file before an operation continues, without opening them", async () => {
    const reviewed = state("<<<<<<< main\na\n=======\nb\n>>>>>>> topic\n");
    const { store, log } = setup([reviewed, reviewed]);
    await store.show("f.txt");
    store.pickAll("f.txt", "incoming");
    expect(await store.writeAllPlanned()).toBe(true);
    expect(log).toEqual(["read", "read", "apply b\n", "stage f.txt"]);
  });

  it("applies a delete/modify choice at once on the latest content, then stages", async () => {
    const { store, log } = setup([state("kept\n")]);
    await store.choose("f.txt", "incoming");
    expect(log).toEqual(["read", "apply incoming", "stage f.txt", "show staged f.txt"]);
  });
});
