import { describe, expect, it } from "vitest";
import { BRANCH_REFERENCE_COLORS, GRAPH_LANE_COLORS } from "./graphConstants";
import {
  branchColor,
  branchRefPriority,
  contrastTextColor,
  distinctBranchBadgeColor,
  laneColor,
  stableHash,
  trunkBranchLabelRank,
  winsByTrunkRank,
} from "./graphColors";

describe("stableHash", () => {
  it.each([
    ["", 0],
    ["a", 97],
    ["ab", 97 * 31 + 98],
    // Wraps to unsigned 32 bits instead of growing without bound.
    ["zzzzzzzzzzzz", Array.from("zzzzzzzzzzzz").reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 2 ** 32, 0)],
    // Code points, not UTF-16 units.
    ["😀", 0x1f600],
  ])("%j hashes to %d", (text, hash) => {
    expect(stableHash(text)).toBe(hash);
  });
});

describe("palettes", () => {
  it.each([
    [0, GRAPH_LANE_COLORS[0]],
    [14, GRAPH_LANE_COLORS[14]],
    [15, GRAPH_LANE_COLORS[0]],
    [31, GRAPH_LANE_COLORS[1]],
  ])("lane %d takes %s", (lane, color) => {
    expect(laneColor(lane)).toBe(color);
  });

  it("branch colours come from the hash of branch:name", () => {
    expect(branchColor("main")).toBe(BRANCH_REFERENCE_COLORS[stableHash("branch:main") % 18]);
  });

  it.each([
    ["#ffffff", "#101218"],
    ["#000000", "#ffffff"],
    ["#ffd84d", "#101218"],
    ["#8b6cf6", "#ffffff"],
    ["var(--cyan)", "#ffffff"],
  ])("contrast text on %s is %s", (color, text) => {
    expect(contrastTextColor(color)).toBe(text);
  });
});

describe("distinctBranchBadgeColor", () => {
  it("keeps the hashed colour when it differs from the row", () => {
    expect(distinctBranchBadgeColor("topic", "#000000")).toBe(branchColor("topic"));
  });

  it("salts the name while the colour equals the row colour", () => {
    const name = "feature/login";
    const clash = branchColor(name);
    let expected = clash;
    for (let i = 1; i <= 19 && expected === clash; i += 1) expected = branchColor(`${name}:${i}`);
    expect(expected).not.toBe(clash);
    expect(distinctBranchBadgeColor(name, clash)).toBe(expected);
  });
});

describe("trunk rank", () => {
  it.each([
    ["main", 0],
    ["origin/main", 0],
    ["upstream/master", 1],
    ["origin/upstream/develop", 2],
    ["upstream/origin/main", null],
    ["feature", null],
    [undefined, null],
  ])("%s ranks %s", (label, rank) => {
    expect(trunkBranchLabelRank(label)).toBe(rank);
  });

  it.each([
    ["main", "feature", true],
    ["main", undefined, true],
    ["master", "main", false],
    ["main", "master", true],
    ["feature", "other", false],
  ])("%s over %s: %s", (candidate, current, wins) => {
    expect(winsByTrunkRank(candidate, current)).toBe(wins);
  });
});

describe("branchRefPriority", () => {
  it.each([
    ["topic", "topic", [], true, 0],
    ["second", null, ["first", "second"], true, 11],
    ["main", null, [], true, 20],
    ["origin/master", null, [], false, 21],
    ["upstream/develop", null, [], false, 22],
    ["staging", null, [], true, 23],
    ["test", null, [], true, 24],
    ["feature/x", null, [], true, 40],
    ["topic", "other", [], true, 30],
    // A remote branch named like HEAD's branch is not the checked-out branch.
    ["topic", "topic", [], false, 30],
  ] as const)("%s (head %s, pins %j, local %s) is %d", (name, head, pinned, local, priority) => {
    expect(branchRefPriority(name, head, pinned, local)).toBe(priority);
  });
});
