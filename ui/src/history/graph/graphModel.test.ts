import { describe, expect, it } from "vitest";
import type { HistoryCommit } from "../types";
import type { ComposeInput } from "./composeRows";
import { commit, ref } from "./graphFixtures.testSupport";
import { buildGraphModel, nextGraphModel, type GraphModel } from "./graphModel";

/** Blocks of a merged topic: merge, topic commit, main commit, fork point; refs now and then. */
function blocks(count: number): HistoryCommit[] {
  const out: HistoryCommit[] = [];
  for (let b = 0; b < count; b += 1) {
    const next = b + 1 < count ? [`m0-${b + 1}`] : [];
    out.push(
      commit({
        id: `m0-${b}`,
        parents: [`m1-${b}`, `f0-${b}`],
        parentLanes: [0, 1],
        refs: b === 0 ? [ref("branch", "main")] : [],
      }),
      commit({
        id: `f0-${b}`,
        lane: 1,
        parents: [`m2-${b}`],
        parentLanes: [1],
        passing: [0],
        refs: b % 3 === 0 ? [ref("branch", `topic-${b}`)] : [],
      }),
      commit({ id: `m1-${b}`, parents: [`m2-${b}`], passing: [1] }),
      commit({ id: `m2-${b}`, parents: next, refs: b % 4 === 2 ? [ref("tag", `v${b}`)] : [] }),
    );
  }
  return out;
}

const input = (commits: HistoryCommit[], over: Partial<ComposeInput> = {}): ComposeInput => ({
  commits,
  headId: "m0-0",
  pinnedBranches: [],
  stashes: [],
  workingTree: null,
  optimisticCommit: null,
  ...over,
});

const summary = (model: GraphModel) => ({
  rows: model.rows.map((r) => [r.id, r.lane, r.color]),
  rowLabels: model.labels.rowLabels,
  laneLabels: model.labels.laneLabels.map((m) => Object.fromEntries(m)),
  edges: model.edges.edgesByRow,
  bridges: model.edges.bridges
    .map((b) => JSON.stringify(b))
    .sort(),
  unloaded: model.edges.unloaded,
  maxLaneCount: model.maxLaneCount,
  index: model.rows.map((r) => model.indexById.get(r.id)),
});

describe("nextGraphModel", () => {
  it.each([
    ["page boundary after a fork", [5, 9]],
    ["page boundary inside a block", [6, 13, 14]],
    ["one row per page", Array.from({ length: 39 }, (_, i) => i + 1)],
  ])("appending pages gives what a full build gives (%s)", (_name, cuts) => {
    const all = blocks(10);
    let model: GraphModel | null = null;
    const shared = input([]);
    for (const cut of [...cuts, all.length]) {
      model = nextGraphModel(model, { ...shared, commits: all.slice(0, cut) });
    }
    expect(summary(model!)).toEqual(summary(buildGraphModel(input(all))));
  });

  it("rebuilds when anything but the appended commits changed", () => {
    const all = blocks(3);
    const first = buildGraphModel(input(all.slice(0, 4)));
    const changedHead = nextGraphModel(first, input(all, { headId: "m1-0" }));
    expect(summary(changedHead)).toEqual(summary(buildGraphModel(input(all, { headId: "m1-0" }))));
    const pinned = nextGraphModel(first, { ...first.input, commits: all, pinnedBranches: ["main"] });
    expect(pinned.rows.find((r) => r.id === "m0-0")?.pinnedLaneLabel).toBe("main");
  });

  it("leaves the previous model as it was", () => {
    const all = blocks(4);
    const first = buildGraphModel(input(all.slice(0, 5)));
    const before = JSON.stringify(summary(first));
    nextGraphModel(first, { ...first.input, commits: all });
    expect(JSON.stringify(summary(first))).toBe(before);
    expect(first.indexById.has(all[5].id)).toBe(false);
  });

  it("extends one model twice without either seeing the other's rows", () => {
    const all = blocks(4);
    const first = buildGraphModel(input(all.slice(0, 5)));
    const longer = nextGraphModel(first, { ...first.input, commits: all });
    const shorter = nextGraphModel(first, { ...first.input, commits: all.slice(0, 9) });
    const further = nextGraphModel(shorter, { ...first.input, commits: all });
    expect(shorter.indexById.get(all[9].id)).toBeUndefined();
    expect(summary(longer)).toEqual(summary(buildGraphModel(input(all))));
    expect(summary(further)).toEqual(summary(buildGraphModel(input(all))));
    expect(summary(shorter)).toEqual(summary(buildGraphModel(input(all.slice(0, 9)))));
  });
});
