import { describe, expect, it } from "vitest";
import { referenceEntry } from "./referenceFixtures.testSupport";
import {
  branchDivergence,
  branchDivergenceExplanation,
  buildBranchTree,
  buildTagTree,
  compareTagNames,
  filterTree,
  leafTitle,
  naturalCompare,
  referenceMatcher,
  remoteColor,
  REMOTE_COLORS,
  sidebarBranches,
  TAG_CATEGORY_COLORS,
  tagCategory,
  tagCategoryColours,
  tagGroupCategory,
  treeKeyEffect,
  visibleItems,
  type ReferenceGroup,
} from "./referenceTree";
import { stableHash } from "../history/graph/graphColors";

const entry = referenceEntry;

/** The tree as nested names: a group is [name, ...children], a leaf its name. */
type Shape = string | [string, ...Shape[]];
const shape = (group: ReferenceGroup): Shape[] =>
  group.children.map((child) => (child.kind === "leaf" ? child.name : ([child.name, ...shape(child)] as Shape)));

describe("display modes", () => {
  const references = [
    entry("branch", "main", { upstream: "origin/main" }),
    entry("branch", "topic", { remoteNames: ["zeta"] }),
    // Its branch on origin was deleted: the upstream stays configured, the remote copy is gone.
    entry("branch", "gone", { upstream: "origin/gone" }),
    entry("remote", "origin/HEAD"),
    entry("remote", "origin/main"),
    entry("remote", "fork/main"),
    entry("remote", "fork/only-fork"),
    entry("remote", "upstream/shared"),
    entry("remote", "origin/shared"),
    entry("remote", "/odd"),
    entry("tag", "v1.0.0"),
  ];
  it.each([
    ["local", [["gone", []], ["main", []], ["topic", ["zeta"]]]],
    [
      "remote",
      [["/odd", []], ["fork/main", ["fork"]], ["fork/only-fork", ["fork"]], ["origin/main", ["origin"]], ["origin/shared", ["origin"]], ["upstream/shared", ["upstream"]]],
    ],
    ["combined", [["gone", []], ["main", ["origin", "fork"]], ["only-fork", ["fork"]], ["shared", ["origin", "upstream"]], ["topic", ["zeta"]]]],
  ] as const)("%s lists its entries with their remotes", (mode, expected) => {
    expect(sidebarBranches(references, mode).map((item) => [item.displayName, item.remoteNames])).toEqual(expected);
  });

  it("a remote-only entry is origin's copy when there is one", () => {
    const shared = sidebarBranches(references, "combined").find((item) => item.displayName === "shared");
    expect(shared?.fullName).toBe("refs/remotes/origin/shared");
  });
});

describe("natural comparison", () => {
  it.each([
    ["v1.9", "v1.10", -1],
    ["a2", "a10", -1],
    ["a02", "a2", 1],
    ["a2", "a2b", -1],
    ["abc", "abd", -1],
    ["x", "x", 0],
    ["release-100", "release-99", 1],
    ["v99999999999999999999", "v100000000000000000000", -1],
  ])("%s against %s is %i", (a, b, sign) => {
    expect(Math.sign(naturalCompare(a, b))).toBe(sign);
  });
});

describe("tag order, newest first", () => {
  it.each([
    [["v1.2.0", "v1.10.0", "v1.9.3"], ["v1.10.0", "v1.9.3", "v1.2.0"]],
    [["v1.2.0-rc.1", "v1.2.0", "v1.2.0-rc.2", "v1.2.0-beta"], ["v1.2.0", "v1.2.0-rc.2", "v1.2.0-rc.1", "v1.2.0-beta"]],
    [["v1.x", "v2.x", "v10.x"], ["v10.x", "v2.x", "v1.x"]],
    [["v1.2.x", "v1.10.x", "v1.9.x"], ["v1.10.x", "v1.9.x", "v1.2.x"]],
    [["nightly-2", "nightly-10", "beta"], ["nightly-10", "nightly-2", "beta"]],
  ])("%j sorts as %j", (names, expected) => {
    expect([...names].sort(compareTagNames)).toEqual(expected);
  });
});

describe("trees", () => {
  it("files branches in folders, the folderless in the root group first", () => {
    const tree = buildBranchTree([
      entry("branch", "zeta"),
      entry("branch", "feature/b"),
      entry("branch", "feature/a"),
      entry("branch", "alpha"),
      entry("branch", "bug//deep/x"),
    ]);
    expect(shape(tree)).toEqual([["<root>", "alpha", "zeta"], ["bug", ["deep", "x"]], ["feature", "a", "b"]]);
    expect(tree.children[0]).toMatchObject({ virtual: true });
  });

  it("groups tags by version series, a release before its pre-release", () => {
    const tree = buildTagTree(["v1.2.0", "v1.2.0-rc.1", "v1.10.0", "v1.9.3", "latest"].map((name) => entry("tag", name)));
    expect(shape(tree)).toEqual([
      ["<root>", ["v1.x", ["v1.10.x", "v1.10.0"], ["v1.9.x", "v1.9.3"], ["v1.2.x", ["v1.2.0", "v1.2.0", "v1.2.0-rc.1"]]], "latest"],
    ]);
  });

  it("series belong to their folder, folders newest name first: a pre-release elsewhere makes no base group", () => {
    const tree = buildTagTree(["app/1.0.0", "lib/1.0.0", "lib/1.0.0-rc.1", "app/2.0.0"].map((name) => entry("tag", name)));
    expect(shape(tree)).toEqual([
      ["lib", ["1.x", ["1.0.x", ["1.0.0", "1.0.0", "1.0.0-rc.1"]]]],
      ["app", ["2.x", ["2.0.x", "2.0.0"]], ["1.x", ["1.0.x", "1.0.0"]]],
    ]);
  });

  it.each([
    ["1.02.3", false],
    ["v1.2", false],
    ["v1.2.3+build.5", true],
    ["V1.2.3", false],
  ])("%s is a version: %s", (name, grouped) => {
    const tree = buildTagTree([entry("tag", name)]);
    const root = tree.children[0] as ReferenceGroup;
    expect(root.children[0].kind === "group").toBe(grouped);
  });
});

describe("filter", () => {
  it.each([
    ["", "anything", true],
    ["*", "anything", true],
    [".*", "anything", true],
    ["  FEAT ", "my-feature", true],
    ["feat", "main", false],
    ["/^feat/", "Feature/login", true],
    ["/^feat/", "my-feat", false],
    ["^rel-\\d+", "REL-12", true],
    ["x$", "fix", true],
    ["x$", "fixed", false],
    ["/[/", "[", false],
    ["/^rel-\\d+$/", "rel-12", true],
    ["/^rel-\\d+$/", "rel-x", false],
    ["//", "a//b", true],
    ["/MAIN/i", "main", false],
  ])("%j matches %j: %s", (filter, name, matches) => {
    expect(referenceMatcher(filter)(name)).toBe(matches);
  });

  it("drops groups left without matching references", () => {
    const tree = buildBranchTree(["feature/a", "fix/b", "main"].map((name) => entry("branch", name)));
    expect(shape(filterTree(tree, referenceMatcher("/^f/")))).toEqual([["feature", "a"], ["fix", "b"]]);
    expect(shape(filterTree(tree, referenceMatcher("/[/")))).toEqual([]);
  });
});

describe("colours", () => {
  it.each([
    ["release/1.0", "release"],
    ["v1.2.3", "v1.2.x"],
    ["2.0.0-rc.1", "2.0.x"],
    ["latest", "<root>"],
  ])("%s is in category %s", (name, category) => {
    expect(tagCategory(name)).toBe(category);
  });

  it("a category's colour is its hash among the fifteen, with readable text", () => {
    const { background, text } = tagCategoryColours("release");
    expect(background).toBe(TAG_CATEGORY_COLORS[stableHash("tag-category:release") % 15]);
    expect(["#101218", "#ffffff"]).toContain(text);
  });

  it("a remote's colour is its hash among the eight", () => {
    expect(remoteColor("origin")).toBe(REMOTE_COLORS[stableHash("origin") % 8]);
  });

  it("a group takes its first tag's category when it names the group, else the inherited one", () => {
    const tree = buildTagTree(["release/a", "v1.2.3"].map((name) => entry("tag", name)));
    const release = tree.children.find((child) => child.name === "release") as ReferenceGroup;
    const root = tree.children.find((child) => child.name === "<root>") as ReferenceGroup;
    const series = root.children[0] as ReferenceGroup;
    expect(tagGroupCategory(release, "<root>")).toBe("release");
    expect(tagGroupCategory(series, "<root>")).toBe("<root>");
    expect(tagGroupCategory(series.children[0] as ReferenceGroup, "<root>")).toBe("v1.2.x");
  });
});

describe("divergence", () => {
  it.each([
    [{ upstream: "origin/main", behind: 2, ahead: 3 }, "Pull 2 · Push 3", "origin/main contains 2 commits not in main; main contains 3 commits not in origin/main"],
    [{ upstream: "origin/main", behind: 1, ahead: 0 }, "Pull 1", "origin/main contains 1 commit not in main"],
    [{ remoteNames: ["fork"], behind: 0, ahead: 1 }, "Push 1", "main contains 1 commit not in fork"],
    [{ remoteNames: ["a", "b"], behind: 0, ahead: 4 }, "Push 4", "main contains 4 commits not in upstream"],
    [{ upstream: "origin/main", behind: 0, ahead: 0 }, null, null],
    [{ behind: 5, ahead: 5 }, null, null],
  ])("%j shows %j", (over, label, explanation) => {
    const branch = entry("branch", "main", over);
    expect(branchDivergence(branch)).toBe(label);
    expect(branchDivergenceExplanation(branch)).toBe(explanation);
  });

  it("a remote entry shows none", () => {
    expect(branchDivergence(entry("remote", "origin/main", { behind: 1, upstream: "x/y" }))).toBeNull();
  });
});

describe("leaf titles", () => {
  const at = (seconds: number) => `@${seconds}`;
  it.each([
    [entry("tag", "v1", { tagCreatedAt: 10, tagAuthorName: "Ann", tagAuthorEmail: "ann@x" }), "v1\nCreated @10 by Ann <ann@x>"],
    [entry("branch", "main", { headAuthoredAt: 20, headAuthorEmail: "bob@x", remoteNames: ["origin", "fork"] }), "main\nHead authored @20 by <bob@x>\nRemote: origin, fork"],
    [entry("branch", "main", { headAuthorName: "Cy" }), "main\nHead authored by Cy"],
    [entry("tag", "v2"), "v2"],
  ])("%#", (reference, title) => {
    expect(leafTitle(reference, at)).toBe(title);
  });
});

describe("keys", () => {
  const tree = buildBranchTree(["main", "feature/a", "feature/b", "fix/c"].map((name) => entry("branch", name)));
  const id = "/r:branch";
  const collapsed = new Set([`${id}:fix`]);
  const items = visibleItems(id, tree, collapsed);

  it("lists the rows shown, the root group's without a header and collapsed groups closed", () => {
    expect(items.map((item) => [item.id, item.depth])).toEqual([
      ["/r:branch:ref:refs/heads/main", 0],
      ["/r:branch:feature", 0],
      ["/r:branch:ref:refs/heads/feature/a", 1],
      ["/r:branch:ref:refs/heads/feature/b", 1],
      ["/r:branch:fix", 0],
    ]);
  });

  it.each([
    ["ArrowDown", null, { kind: "focus", id: "/r:branch:ref:refs/heads/main" }],
    ["k", null, { kind: "focus", id: "/r:branch:fix" }],
    ["j", "/r:branch:feature", { kind: "focus", id: "/r:branch:ref:refs/heads/feature/a" }],
    ["ArrowUp", "/r:branch:ref:refs/heads/main", { kind: "focus", id: "/r:branch:ref:refs/heads/main" }],
    ["ArrowDown", "/r:branch:fix", { kind: "focus", id: "/r:branch:fix" }],
    ["h", "/r:branch:feature", { kind: "collapse", id: "/r:branch:feature" }],
    ["ArrowLeft", "/r:branch:fix", null],
    ["l", "/r:branch:fix", { kind: "expand", id: "/r:branch:fix" }],
    ["ArrowRight", "/r:branch:feature", null],
    ["ArrowRight", "/r:branch:ref:refs/heads/main", null],
    ["Tab", "/r:branch:feature", { kind: "review" }],
    ["x", "/r:branch:feature", null],
  ])("%s from %s", (key, focused, effect) => {
    expect(treeKeyEffect(items, focused, key, collapsed)).toEqual(effect);
  });
});
