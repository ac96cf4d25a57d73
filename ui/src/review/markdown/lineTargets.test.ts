import { describe, expect, it } from "vitest";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { lineTarget } from "./lineTargets";

const line = (kind: PatchLine["kind"], content: string, oldLine: number | null, newLine: number | null) => ({ kind, content, oldLine, newLine, lineEnding: "lf" }) as PatchLine;
const LINES = [line("hunk", "@@ -1,3 +1,3 @@", null, null), line("context", " # Title", 1, 1), line("deletion", "-- old item", 2, null), line("addition", "+- new item", null, 2), line("context", " end", 3, 3)];
const unstaged = { staged: false, untracked: false, conflicted: false };

describe("line actions on rendered blocks", () => {
  it.each([
    ["an added list item on the unstaged side", "new", 2, unstaged, "+- new item", ["stage", "discard"], 2],
    ["a deleted list item", "old", 2, unstaged, "-- old item", ["stage", "discard"], null],
    ["an added line on the staged side", "new", 2, { ...unstaged, staged: true }, "+- new item", ["unstage"], null],
    ["a context line", "new", 1, unstaged, null, [], 1],
    ["a deleted line of an untracked file", "old", 2, { ...unstaged, untracked: true }, null, [], null],
    ["an added line of an untracked file", "new", 2, { ...unstaged, untracked: true }, "+- new item", ["stage", "discard"], 2],
    ["a conflicted file", "new", 2, { ...unstaged, conflicted: true }, null, [], null],
    ["a line outside the patch", "new", 40, unstaged, null, [], null],
  ] as const)("%s", (_, side, number, abilities, content, actions, editable) => {
    const target = lineTarget(LINES, side, number, abilities);
    expect(target.line?.content ?? null).toBe(content);
    expect(target.actions).toEqual(actions);
    expect(target.editable?.newLine ?? null).toBe(editable);
  });
});
