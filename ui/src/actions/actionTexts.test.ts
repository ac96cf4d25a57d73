import { describe, expect, it } from "vitest";
import type { ChangedFile } from "../ipc";
import type { CherryPickPlan, CherryPickSelectionPlan, ResetMode, ResetPlan, RevertPlan } from "./actionRecords";
import {
  alreadyReachableNotice,
  cherryPickConfirmation,
  cherryPickMessage,
  dirtyTreeNotice,
  notRevertibleNotice,
  resetConfirmation,
  resetMessage,
  revertConfirmation,
  revertMessage,
  selectionConfirmation,
  selectionMessage,
} from "./actionTexts";
import { commitPreview, fileSummary, pathPreview } from "./previews";

const id = (digit: string) => digit.repeat(40);
const HEAD = id("f");
const file = (path: string): ChangedFile => ({
  path,
  oldPath: null,
  status: "M",
  additions: 1,
  deletions: 0,
  binary: false,
  submodule: false,
  oldMode: "",
  newMode: "",
  modeChanged: false,
});
const commits = (count: number) =>
  Array.from({ length: count }, (_, i) => ({ id: `${i + 1}`.padEnd(40, "0"), subject: `Change ${i + 1}` }));

const resetPlan = (over: Partial<ResetPlan> = {}): ResetPlan => ({
  contractVersion: 1,
  target: id("a"),
  head: HEAD,
  subject: "Target subject",
  commits: commits(2),
  files: [file("src/one.ts")],
  additions: 3,
  deletions: 1,
  dirtyPaths: [],
  targetReachableFromHead: true,
  recoveryCommand: `git reset --hard ${HEAD}`,
  commitCount: 2,
  fileCount: 1,
  worktreeFingerprint: "shown-worktree",
  ...over,
});

describe("previews", () => {
  it.each([
    { count: 0, lines: [] },
    { count: 8, lines: ["- p1", "- p2", "- p3", "- p4", "- p5", "- p6", "- p7", "- p8"] },
    { count: 11, lines: ["- p1", "- p2", "- p3", "- p4", "- p5", "- p6", "- p7", "- p8", "- ...and 3 more"] },
  ])("a path preview of $count paths shows at most 8 of them", ({ count, lines }) => {
    expect(pathPreview(Array.from({ length: count }, (_, i) => `p${i + 1}`))).toEqual(lines);
  });

  it("a commit preview of 7 commits shows 6 and the count of the rest", () => {
    expect(commitPreview(commits(7))).toEqual([
      "- 1000000 Change 1",
      "- 2000000 Change 2",
      "- 3000000 Change 3",
      "- 4000000 Change 4",
      "- 5000000 Change 5",
      "- 6000000 Change 6",
      "- ...and 1 more commits",
    ]);
  });

  it.each([
    [0, "0 changed files, +0 -0"],
    [1, "1 changed file, +4 -2"],
    [2, "2 changed files, +4 -2"],
  ])("the file summary of %i files", (count, text) => {
    expect(fileSummary(count, count === 0 ? 0 : 4, count === 0 ? 0 : 2)).toBe(text);
  });
});

describe("reset confirmation", () => {
  const cases: { name: string; plan: ResetPlan; label?: string; mode: ResetMode; text: string }[] = [
    {
      name: "a hard reset back along the branch",
      plan: resetPlan(),
      mode: "hard",
      text: [
        "Reset current branch to this commit (aaaaaaa) using --hard?",
        "Target subject",
        "2 commits will move out of branch history:\n- 1000000 Change 1\n- 2000000 Change 2",
        "1 changed file, +3 -1\n- src/one.ts",
        "Hard reset updates the branch, index, and working tree.",
        `Recovery: git reset --hard ${HEAD}`,
      ].join("\n\n"),
    },
    {
      name: "a mixed reset of one commit with local changes",
      plan: resetPlan({ commits: commits(1), commitCount: 1, dirtyPaths: ["notes.txt"] }),
      mode: "mixed",
      text: [
        "Reset current branch to this commit (aaaaaaa) using --mixed?",
        "Target subject",
        "1 commit will move out of branch history:\n- 1000000 Change 1",
        "1 changed file, +3 -1\n- src/one.ts",
        "Mixed reset keeps tracked file contents but resets the index. Existing staged changes become unstaged:\n- notes.txt",
        "Mixed reset updates the branch and index, leaving file contents as unstaged changes.",
        `Recovery: git reset --hard ${HEAD}`,
      ].join("\n\n"),
    },
    {
      name: "a soft reset to a commit off the branch with local changes",
      plan: resetPlan({ targetReachableFromHead: false, commits: [], commitCount: 0, files: [], fileCount: 0, additions: 0, deletions: 0, dirtyPaths: ["a", "b"] }),
      mode: "soft",
      text: [
        "Reset current branch to this commit (aaaaaaa) using --soft?",
        "Target subject",
        "The selected commit is not an ancestor of HEAD. This will move the current branch to aaaaaaa.",
        "0 changed files, +0 -0",
        "Soft reset keeps existing working tree and index changes:\n- a\n- b",
        "Soft reset updates only the branch, keeping changes staged.",
        `Recovery: git reset --hard ${HEAD}`,
      ].join("\n\n"),
    },
    {
      name: "a hard reset with local changes warns that untracked files may remain",
      plan: resetPlan({ dirtyPaths: ["tracked.txt"] }),
      label: "main",
      mode: "hard",
      text: [
        "Reset current branch to main (aaaaaaa) using --hard?",
        "Target subject",
        "2 commits will move out of branch history:\n- 1000000 Change 1\n- 2000000 Change 2",
        "1 changed file, +3 -1\n- src/one.ts",
        "Hard reset will discard tracked working tree changes. Untracked files may remain:\n- tracked.txt",
        "Hard reset updates the branch, index, and working tree.",
        `Recovery: git reset --hard ${HEAD}`,
      ].join("\n\n"),
    },
  ];
  it.each(cases)("$name", ({ plan, label, mode, text }) => {
    expect(resetConfirmation(plan, label ?? "this commit", mode)).toBe(text);
  });

  it("a plan of 7 moved commits lists 6 and the count of the rest", () => {
    expect(resetConfirmation(resetPlan({ commits: commits(7), commitCount: 7 }), "this commit", "hard")).toContain(
      "7 commits will move out of branch history:\n- 1000000 Change 1\n- 2000000 Change 2\n- 3000000 Change 3\n- 4000000 Change 4\n- 5000000 Change 5\n- 6000000 Change 6\n- ...and 1 more commits\n\n",
    );
  });

  it("a plan far back counts every commit and file it does not list", () => {
    const plan = resetPlan({
      commits: commits(10),
      commitCount: 500_000,
      files: Array.from({ length: 9 }, (_, i) => file(`f${i + 1}`)),
      fileCount: 12_345,
      additions: 70,
      deletions: 9,
    });
    const [, , moved, files] = resetConfirmation(plan, "this commit", "hard").split("\n\n");
    expect(moved.split("\n")).toEqual(["500000 commits will move out of branch history:", ...commitPreview(commits(6)), "- ...and 499994 more commits"]);
    expect(files.split("\n")).toEqual(["12345 changed files, +70 -9", "- f1", "- f2", "- f3", "- f4", "- f5", "- f6", "- f7", "- f8", "- ...and 12337 more"]);
  });
});

const revertPlan = (over: Partial<RevertPlan> = {}): RevertPlan => ({
  contractVersion: 1,
  commit: id("c"),
  head: HEAD,
  subject: "Add the parser",
  parents: [id("1")],
  mainline: null,
  files: [file("parser.ts"), file("parser.test.ts")],
  additions: 40,
  deletions: 2,
  dirtyPaths: [],
  reachableFromHead: true,
  ...over,
});

const cherryPlan = (over: Partial<CherryPickPlan> = {}): CherryPickPlan => {
  const plan: Partial<RevertPlan> = revertPlan();
  delete plan.reachableFromHead;
  return { ...(plan as Omit<RevertPlan, "reachableFromHead">), alreadyReachable: false, ...over };
};

describe("revert and cherry-pick texts", () => {
  it.each([
    {
      name: "a revert of an ordinary commit",
      text: revertConfirmation(revertPlan()),
      expected: [
        "Revert the changes from ccccccc?",
        "Add the parser",
        "This creates a new commit that reverses 2 changed files.",
        "Original change: +40 -2\n- parser.ts\n- parser.test.ts",
      ].join("\n\n"),
    },
    {
      name: "a revert of a merge on its second parent",
      text: revertConfirmation(revertPlan({ parents: [id("1"), id("2")], mainline: 2, files: [file("one.ts")] })),
      expected: [
        "Revert the changes from ccccccc? using parent 2 (2222222)",
        "Add the parser",
        "This creates a new commit that reverses 1 changed file.",
        "Original change: +40 -2\n- one.ts",
      ].join("\n\n"),
    },
    {
      name: "a cherry-pick of a merge on its first parent",
      text: cherryPickConfirmation(cherryPlan({ parents: [id("1"), id("2")], mainline: 1 })),
      expected: [
        "Cherry-pick ccccccc onto HEAD? using parent 1 (1111111)",
        "Add the parser",
        "2 changed files, +40 -2\n- parser.ts\n- parser.test.ts",
      ].join("\n\n"),
    },
    {
      name: "a revert needs a clean tree and lists at most 10 paths",
      text: dirtyTreeNotice("Revert", Array.from({ length: 12 }, (_, i) => `f${i + 1}`)),
      expected:
        "Revert requires a clean working tree.\n\nCommit or stash these paths first:\n" +
        Array.from({ length: 10 }, (_, i) => `- f${i + 1}`).join("\n") +
        "\n- ...and 2 more",
    },
    {
      name: "a cherry-pick needs a clean tree",
      text: dirtyTreeNotice("Cherry-pick", ["one.txt"]),
      expected: "Cherry-pick requires a clean working tree.\n\nCommit or stash these paths first:\n- one.txt",
    },
    { name: "a revert of a commit off the branch", text: notRevertibleNotice(id("c")), expected: "Commit ccccccc is not part of the checked-out history and cannot be reverted here." },
    { name: "a cherry-pick of a commit already on the branch", text: alreadyReachableNotice(id("c")), expected: "Commit ccccccc is already reachable from HEAD." },
    { name: "the reset's result", text: resetMessage("this commit", id("a"), `git reset --hard ${HEAD}`), expected: `Reset current branch to this commit (aaaaaaa). Recovery: git reset --hard ${HEAD}` },
    { name: "the revert's result", text: revertMessage(id("c"), id("d")), expected: "Reverted ccccccc as ddddddd." },
    { name: "the cherry-pick's result", text: cherryPickMessage(id("c"), id("d")), expected: "Cherry-picked ccccccc as ddddddd." },
    { name: "the selection's result", text: selectionMessage(3), expected: "Cherry-picked 3 commits." },
  ])("$name", ({ text, expected }) => {
    expect(text).toBe(expected);
  });

  it("a three-commit selection asks with one line per commit in the plan's order", () => {
    const plan: CherryPickSelectionPlan = {
      contractVersion: 1,
      head: HEAD,
      commits: [
        cherryPlan({ commit: id("3"), subject: "Oldest" }),
        cherryPlan({ commit: id("4"), subject: "Middle" }),
        cherryPlan({ commit: id("5"), subject: "Newest" }),
      ],
    };
    expect(selectionConfirmation(plan)).toBe(
      "Cherry-pick 3 commits onto the checked-out branch?\n\n3333333 Oldest\n4444444 Middle\n5555555 Newest\n\nThe source branches stay unchanged. Conflicts pause the sequence for resolution.",
    );
  });
});
