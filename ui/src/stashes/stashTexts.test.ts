import { describe, expect, it } from "vitest";
import type { StashEntry } from "../history/types";
import { createdMessage, reflogDetail, reflogTooltip, renameAnswer, shortDate, stashConfirmation, stashTooltip } from "./stashTexts";

const UTC = { locale: "en-US", timeZone: "UTC" };
// 2024-03-05 14:07:00 UTC
const WHEN = 1709647620;

const stash = (overrides: Partial<StashEntry> = {}): StashEntry => ({
  reference: "stash@{1}",
  commit: "c".repeat(40),
  baseCommit: "b".repeat(40),
  graphBaseCommit: null,
  message: "On main: work in progress",
  createdAt: WHEN,
  ...overrides,
});

describe("stash and reflog rows", () => {
  it.each([
    { name: "stash", text: stashTooltip(stash(), UTC), expected: "stash@{1}: On main: work in progress\nStashed Mar 5, 2024, 2:07 PM" },
    {
      name: "reflog",
      text: reflogTooltip({ selector: "HEAD@{3}", commit: "a".repeat(40), shortCommit: "aaaaaaa", message: "reset: moving to HEAD~1", createdAt: WHEN }, UTC),
      expected: `HEAD@{3}: reset: moving to HEAD~1\n${"a".repeat(40)}\nRecorded Mar 5, 2024, 2:07 PM\n\nClick to preview. Right-click for recovery actions.`,
    },
    { name: "reflog row detail", text: reflogDetail({ selector: "refs/heads/main@{0}", commit: "a".repeat(40), shortCommit: "aaaaaaa", message: "", createdAt: 0 }), expected: "aaaaaaa · refs/heads/main@{0}" },
    { name: "stash row date", text: shortDate(WHEN, UTC), expected: "3/5/24" },
  ])("$name", ({ text, expected }) => expect(text).toBe(expected));
});

describe("stash action texts", () => {
  it.each([
    { change: "apply" as const, expected: "Apply stash@{1}?\n\nOn main: work in progress\n\nThe stash will remain available after it is applied." },
    { change: "pop" as const, expected: "Pop stash@{1}?\n\nOn main: work in progress\n\nThe stash will be removed if Git applies it successfully." },
    {
      change: "delete" as const,
      expected: "Delete stash@{1}?\n\nOn main: work in progress\n\nThe stashed changes will no longer be recoverable from the stash list.",
    },
  ])("confirms $change", ({ change, expected }) => expect(stashConfirmation(change, stash())).toBe(expected));

  it.each([
    { answer: null, expected: null },
    { answer: "   ", expected: null },
    { answer: " On main: work in progress ", expected: null },
    { answer: "  better name ", expected: "better name" },
  ])("a rename answered $answer", ({ answer, expected }) => expect(renameAnswer(answer, "On main: work in progress")).toBe(expected));

  it("names the new stash, or none", () => {
    expect(createdMessage([stash({ reference: "stash@{0}" }), stash()])).toBe("Created stash@{0}.");
    expect(createdMessage([])).toBe("Created stash.");
  });
});
