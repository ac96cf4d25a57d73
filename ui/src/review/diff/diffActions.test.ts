import { describe, expect, it } from "vitest";
import type { WorkingTreeStatusEntry } from "../../repository/types";
import { entry } from "../reviewFixtures.testSupport";
import { createDiffActions, hunkDiscardQuestion, type DiffActionBackend } from "./diffActions";
import { hunkFingerprint } from "./hunkFingerprint";
import { patchLines, patchReply } from "./patchLines.testSupport";

function setup(backendLines: string, after: WorkingTreeStatusEntry[], answer = true) {
  const calls: unknown[][] = [];
  const outcome: string[] = [];
  const record =
    (name: string) =>
    async (args: unknown): Promise<null> => {
      calls.push([name, args]);
      return null;
    };
  const backend: DiffActionBackend = {
    queryWorkingTreeFilePatch: async (args) => {
      calls.push(["patch", args]);
      return patchReply(args.filePath, patchLines(backendLines));
    },
    applyWorkingTreeHunk: record("hunk"),
    applyWorkingTreeLine: record("line"),
    editWorkingTreeLine: record("edit"),
    splitWorkingTreeLine: record("split"),
    mergeWorkingTreeLineWithPrevious: record("mergePrevious"),
    mergeWorkingTreeLineWithNext: record("mergeNext"),
    moveWorkingTreeLine: record("move"),
  };
  const questions: string[] = [];
  const actions = createDiffActions(backend, {
    repositoryPath: () => "/w/r",
    runMutation: async (action) => {
      await action();
      return after;
    },
    confirm: (text) => {
      questions.push(text);
      return answer;
    },
    reload: () => outcome.push("reload"),
    close: () => outcome.push("close"),
  });
  return { actions, calls, outcome, questions };
}

const shown = patchLines(["@@ -1,14 +1,14 @@", " a", "-b", "+B", " c", " d", " e", " f", " g", " h", " i", " j", "-k", "+K", " l"].join("\n"));
const backendText = ["@@ -1,4 +1,4 @@", " a", "-b", "+B", " c", " d", "@@ -9,4 +9,4 @@", " i", " j", "-k", "+K", " l"].join("\n");

describe("hunk actions", () => {
  it("reads the 3-line patch and stages each backend hunk of the shown one, the last first", async () => {
    const { actions, calls, outcome } = setup(backendText, [entry("f.txt", { staged: true, unstaged: false })]);
    const backend = patchLines(backendText);
    expect(await actions.hunk({ path: "f.txt", staged: false }, shown, 0, "stage")).toBe(true);
    expect(calls).toEqual([
      ["patch", { path: "/w/r", filePath: "f.txt", staged: false, whitespace: "show", contextLines: 3, generation: 0 }],
      ["hunk", { path: "/w/r", filePath: "f.txt", staged: false, hunkIndex: 1, action: "stage", expectedFingerprint: hunkFingerprint(backend, 1) }],
      ["hunk", { path: "/w/r", filePath: "f.txt", staged: false, hunkIndex: 0, action: "stage", expectedFingerprint: hunkFingerprint(backend, 0) }],
    ]);
    expect(outcome).toEqual(["close"]);
  });

  it("asks before a discard and sends nothing when the question is declined", async () => {
    const { actions, calls, questions } = setup(backendText, [], false);
    expect(await actions.hunk({ path: "f.txt", staged: false }, shown, 0, "discard")).toBe(false);
    expect(questions).toEqual([hunkDiscardQuestion("f.txt")]);
    expect(calls).toEqual([]);
  });

  it.each([
    ["unstaged side, changes left", false, [entry("f.txt", {})], "reload"],
    ["unstaged side, only staged left", false, [entry("f.txt", { staged: true, unstaged: false })], "close"],
    ["staged side, staged left", true, [entry("f.txt", { staged: true })], "reload"],
    ["staged side, file gone", true, [], "close"],
  ])("%s: %s", async (_, staged, after, expected) => {
    const { actions, outcome } = setup(backendText, after);
    await actions.line({ path: "f.txt", staged }, shown[2], staged ? "unstage" : "stage");
    expect(outcome).toEqual([expected]);
  });

  it("sends a line as the patch showed it, and an edited line with its content", async () => {
    const { actions, calls } = setup(backendText, [entry("f.txt", {})]);
    await actions.line({ path: "f.txt", staged: false }, shown[3], "stage");
    await actions.edit({ path: "f.txt", staged: false }, { index: 3, kind: "addition", text: "B", newLine: 2 }, "Bee");
    expect(calls).toEqual([
      ["line", { path: "/w/r", filePath: "f.txt", staged: false, line: { kind: "addition", content: "+B", oldLine: null, newLine: 2 }, action: "stage" }],
      ["edit", { path: "/w/r", filePath: "f.txt", staged: false, line: { kind: "addition", content: "+B", newLine: 2 }, newContent: "Bee" }],
    ]);
  });
});
