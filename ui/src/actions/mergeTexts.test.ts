import { describe, expect, it } from "vitest";
import type { FastForwardPlan, MergePlan, MergePlanKind } from "./mergeRecords";
import {
  fastForwardConfirmation,
  fastForwardDirtyNotice,
  fastForwardImpossibleNotice,
  mergeMessage,
  previewButton,
  previewDescription,
  previewDirtyWarning,
  previewHeading,
  previewSummary,
  type MergePreview,
} from "./mergeTexts";

const id = (digit: string) => digit.repeat(40);
const file = (path: string, additions: number, deletions: number) => ({
  path,
  oldPath: null,
  status: "M",
  additions,
  deletions,
  binary: false,
  submodule: false,
  oldMode: "100644",
  newMode: "100644",
  modeChanged: false,
});

const mergePlan = (kind: MergePlanKind, over: Partial<MergePlan> = {}): MergePlan => ({
  contractVersion: 1,
  target: id("b"),
  targetName: "topic",
  head: id("a"),
  mergeBase: id("c"),
  subject: "Topic work",
  kind,
  commits: [{ id: id("b"), subject: "Topic work" }],
  files: [file("topic.txt", 3, 1)],
  additions: 3,
  deletions: 1,
  dirtyPaths: [],
  commitCount: 1,
  fileCount: 1,
  ...over,
});

const preview = (kind: MergePlanKind, destination: string | null, over: Partial<MergePlan> = {}): MergePreview => ({
  path: "/repos/app",
  branch: "topic",
  destination,
  plan: mergePlan(kind, over),
});

describe("the merge preview pane", () => {
  it.each([
    { kind: "alreadyUpToDate", destination: null, text: "Current branch already contains topic." },
    { kind: "fastForward", destination: null, text: "Current branch can fast-forward to topic. No merge commit is needed." },
    { kind: "mergeCommit", destination: null, text: "Merging topic would create a merge commit." },
    { kind: "conflict", destination: null, text: "Merging topic is expected to stop for conflict resolution." },
    { kind: "alreadyUpToDate", destination: "release", text: "release already contains topic." },
    { kind: "fastForward", destination: "release", text: "release can fast-forward to topic." },
    { kind: "mergeCommit", destination: "release", text: "Merging topic into release would create a merge commit." },
    { kind: "conflict", destination: "release", text: "Merging topic into release would conflict." },
  ] as const)("describes $kind into $destination", ({ kind, destination, text }) => {
    expect(previewDescription(preview(kind, destination))).toBe(text);
  });

  it.each([
    { destination: null, checkedOut: "main", heading: "topic into main" },
    { destination: null, checkedOut: null, heading: "topic into current branch" },
    { destination: "release", checkedOut: "main", heading: "topic into release" },
  ])("is headed $heading", ({ destination, checkedOut, heading }) => {
    expect(previewHeading({ ...preview("mergeCommit", destination), checkedOut })).toBe(heading);
  });

  it.each([
    { paths: [], warning: null },
    { paths: ["a.txt"], warning: "Working tree has 1 uncommitted path; merge should wait until it is clean." },
    { paths: ["a.txt", "b.txt"], warning: "Working tree has 2 uncommitted paths; merge should wait until it is clean." },
  ])("warns of $paths.length dirty paths", ({ paths, warning }) => {
    expect(previewDirtyWarning(mergePlan("mergeCommit", { dirtyPaths: paths }))).toBe(warning);
  });

  it("sums up what comes in, singular and plural", () => {
    expect(previewSummary(mergePlan("mergeCommit"))).toEqual([
      ["Incoming", "1 commit"],
      ["Files", "1 file"],
      ["Lines", "+3 -1"],
      ["Base", "ccccccc"],
    ]);
    // A long merge lists its first commits and files and counts them all.
    const long = mergePlan("mergeCommit", { commitCount: 100000, fileCount: 2 });
    expect(previewSummary(long).slice(0, 2)).toEqual([
      ["Incoming", "100000 commits"],
      ["Files", "2 files"],
    ]);
  });

  it.each([
    { kind: "fastForward", destination: null, dirty: false, label: "Fast-forward", enabled: true, reason: null },
    { kind: "mergeCommit", destination: null, dirty: false, label: "Merge branch", enabled: true, reason: null },
    { kind: "alreadyUpToDate", destination: null, dirty: false, label: "Merge branch", enabled: false, reason: "Already up to date." },
    { kind: "conflict", destination: null, dirty: false, label: "Start merge", enabled: true, reason: null },
    { kind: "fastForward", destination: "release", dirty: false, label: "Fast-forward", enabled: true, reason: null },
    { kind: "mergeCommit", destination: "release", dirty: false, label: "Merge branch", enabled: true, reason: null },
    { kind: "alreadyUpToDate", destination: "release", dirty: false, label: "Merge branch", enabled: false, reason: "Already up to date." },
    { kind: "conflict", destination: "release", dirty: false, label: "Start merge", enabled: false, reason: "Check out the destination branch to resolve conflicts." },
    { kind: "mergeCommit", destination: null, dirty: true, label: "Merge branch", enabled: false, reason: "Clean the working tree before merging." },
    { kind: "conflict", destination: "release", dirty: true, label: "Start merge", enabled: false, reason: "Clean the working tree before merging." },
  ] as const)("its button for $kind into $destination, dirty $dirty", ({ kind, destination, dirty, label, enabled, reason }) => {
    const shown = preview(kind, destination, { dirtyPaths: dirty ? ["a.txt"] : [] });
    expect(previewButton(shown, false)).toEqual({ label, enabled, reason });
  });

  it("its button reads Merging... and waits while an action runs", () => {
    expect(previewButton(preview("mergeCommit", null), true)).toEqual({ label: "Merging...", enabled: false, reason: null });
  });
});

describe("the merge's message", () => {
  it.each([
    { state: "clean", text: "Merged topic." },
    { state: "merge", text: "Merge started for topic; resolve conflicts to continue." },
    { state: "rebase", text: "Rebase started for topic; resolve conflicts to continue." },
  ])("after a merge that leaves the repository $state", ({ state, text }) => {
    expect(mergeMessage("topic", state)).toBe(text);
  });
});

const fastForwardPlan = (over: Partial<FastForwardPlan> = {}): FastForwardPlan => ({
  contractVersion: 1,
  target: id("b"),
  head: id("a"),
  branch: "main",
  subject: "Topic work",
  commits: [{ id: id("b"), subject: "Topic work" }],
  files: [file("topic.txt", 3, 1)],
  additions: 3,
  deletions: 1,
  dirtyPaths: [],
  fastForwardPossible: true,
  commitCount: 1,
  fileCount: 1,
  ...over,
});

describe("the fast-forward's texts", () => {
  it("confirms with the commits and files it brings in", () => {
    expect(fastForwardConfirmation(fastForwardPlan(), "topic")).toBe(
      "Fast-forward main to topic (bbbbbbb)?\n\nTopic work\n\n1 commit will be added to main:\n- bbbbbbb Topic work\n\n1 changed file, +3 -1\n- topic.txt",
    );
    const two = fastForwardPlan({ commits: [{ id: id("1"), subject: "One" }, { id: id("2"), subject: "Two" }], commitCount: 2 });
    expect(fastForwardConfirmation(two, "this commit").split("\n\n")[2]).toBe("2 commits will be added to main:\n- 1111111 One\n- 2222222 Two");
    const many = fastForwardPlan({ commitCount: 9, fileCount: 20 });
    const [, , commits, files] = fastForwardConfirmation(many, "topic").split("\n\n");
    expect(commits).toBe("9 commits will be added to main:\n- bbbbbbb Topic work\n- ...and 8 more commits");
    expect(files).toBe("20 changed files, +3 -1\n- topic.txt\n- ...and 19 more");
  });

  it("refuses a dirty tree with its paths, and a target that does not contain the tip", () => {
    expect(fastForwardDirtyNotice(["a.txt", "b.txt"])).toBe("Fast-forward requires a clean working tree.\n\nCommit or stash these paths first:\n- a.txt\n- b.txt");
    expect(fastForwardImpossibleNotice(fastForwardPlan({ fastForwardPossible: false }), "this commit")).toBe(
      "main cannot fast-forward to this commit (bbbbbbb).\n\nFast-forward is only possible when the selected commit contains the current branch tip.",
    );
  });
});
