import { describe, expect, it } from "vitest";
import { dialogBlocks, segments } from "./dialogLayout";

const plain = (text: string) => [{ text, code: false }];

describe("a question's layout", () => {
  it("turns runs of dash lines into a list and keeps the lines around them as paragraphs", () => {
    const text = "Reset current branch?\n\n2 commits will move out of branch history:\n- abc1234 One\n- ...and 1 more commits\n\nHard reset updates the branch, index, and working tree.";
    expect(dialogBlocks(text, "Hard reset updates the branch, index, and working tree.")).toEqual([
      { kind: "paragraph", lines: [plain("Reset current branch?")], consequence: false },
      { kind: "paragraph", lines: [plain("2 commits will move out of branch history:")], consequence: false },
      { kind: "list", items: [plain("abc1234 One"), plain("...and 1 more commits")] },
      { kind: "paragraph", lines: [plain("Hard reset updates the branch, index, and working tree.")], consequence: true },
    ]);
  });

  it.each([
    ["Recovery: git reset --hard d93668f", [{ text: "Recovery: ", code: false }, { text: "git reset --hard d93668f", code: true }]],
    [
      "This will run git push origin --delete topic.",
      [{ text: "This will run ", code: false }, { text: "git push origin --delete topic", code: true }, { text: ".", code: false }],
    ],
    [
      "This will run git push origin :refs/tags/v1. The local tag will not be deleted.",
      [
        { text: "This will run ", code: false },
        { text: "git push origin :refs/tags/v1", code: true },
        { text: ". The local tag will not be deleted.", code: false },
      ],
    ],
    ["git tag -d v1", [{ text: "git tag -d v1", code: true }]],
    ["This will run 2 push-delete commands.", plain("This will run 2 push-delete commands.")],
  ])("sets the command of %j in the code face", (line, expected) => {
    expect(segments(line)).toEqual(expected);
  });

  it("keeps every word: the blocks read back as the text without the list marks", () => {
    const text = "Delete tag v1?\n\nCommands:\n- git push origin :refs/tags/v1\n- git tag -d v1";
    const words = dialogBlocks(text, undefined).flatMap((block) =>
      (block.kind === "list" ? block.items : block.lines).map((line) => line.map((piece) => piece.text).join("")),
    );
    expect(words).toEqual(["Delete tag v1?", "Commands:", "git push origin :refs/tags/v1", "git tag -d v1"]);
  });
});
