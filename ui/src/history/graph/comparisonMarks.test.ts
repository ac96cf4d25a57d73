import { describe, expect, it } from "vitest";
import { comparisonMarks } from "./comparisonMarks";
import { commit } from "./graphFixtures.testSupport";
import { buildGraphModel } from "./graphModel";

const model = buildGraphModel({
  commits: ["a", "b", "c", "d"].map((id, i, all) => commit({ id, parents: i + 1 < all.length ? [all[i + 1]] : [] })),
  headId: "a",
  pinnedBranches: [],
  stashes: [],
  workingTree: null,
  optimisticCommit: null,
});
const marks = (compare: { base: string; target: string } | null) => {
  const found = comparisonMarks(compare, model.indexById, model.rows);
  return { highlighted: [...found.highlighted].sort(), endpoints: [...found.endpoints].sort() };
};

describe("comparison marks", () => {
  it.each([
    ["no comparison", null, [], []],
    ["two loaded ends, in either order", { base: "d", target: "b" }, ["b", "c", "d"], ["b", "d"]],
    ["an end that is not loaded", { base: "a", target: "zzz" }, ["a", "zzz"], ["a", "zzz"]],
  ])("%s", (_, compare, highlighted, endpoints) => {
    expect(marks(compare)).toEqual({ highlighted, endpoints });
  });
});
