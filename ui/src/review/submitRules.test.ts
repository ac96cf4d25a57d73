import { describe, expect, it } from "vitest";
import { keyboardSubmitAllowed, submitDisabled, submitKeyOf, submitLabel, type ComposerAction, type SubmitContext } from "./submitRules";

const context = (over: Partial<SubmitContext> = {}): SubmitContext => ({
  action: "commit",
  stagedCount: 2,
  subject: "Subject",
  commitPending: false,
  amendLoading: false,
  canAmend: true,
  ...over,
});

describe("submit button", () => {
  it.each<[ComposerAction, number, string]>([
    ["commit", 3, "Commit 3 files"],
    ["commit", 1, "Commit 1 file"],
    ["commit", 0, "Stage files to commit"],
    ["amend", 2, "Amend with 2 files"],
    ["amend", 1, "Amend with 1 file"],
    ["amend", 0, "Amend commit message"],
    ["stash", 4, "Stash 4 staged files"],
    ["stash", 1, "Stash 1 staged file"],
    ["stash", 0, "Stage files to stash"],
  ])("reads for %s with %d staged: %s", (action, staged, label) => {
    expect(submitLabel(action, staged)).toBe(label);
  });

  it.each<[string, Partial<SubmitContext>, boolean]>([
    ["commit with a subject and staged files", {}, false],
    ["commit while pending", { commitPending: true }, true],
    ["amend while its message loads", { action: "amend", amendLoading: true }, true],
    ["commit with nothing staged", { stagedCount: 0 }, true],
    ["amend with nothing staged", { action: "amend", stagedCount: 0 }, false],
    ["commit with a blank subject", { subject: "  \t" }, true],
    ["amend with a blank subject", { action: "amend", subject: "" }, true],
    ["stash with a blank subject", { action: "stash", subject: "" }, false],
    ["stash with nothing staged", { action: "stash", stagedCount: 0 }, true],
  ])("%s: disabled %s", (_name, over, disabled) => {
    expect(submitDisabled(context(over))).toBe(disabled);
  });
});

describe("keyboard submits", () => {
  it.each<[string, ComposerAction, Partial<SubmitContext>, boolean]>([
    ["commit", "commit", {}, true],
    ["commit with a blank subject", "commit", { subject: " " }, false],
    ["commit while pending", "commit", { commitPending: true }, false],
    ["commit with nothing staged", "commit", { stagedCount: 0 }, false],
    ["amend with nothing staged", "amend", { stagedCount: 0 }, true],
    ["amend on an unborn HEAD", "amend", { canAmend: false }, false],
    ["amend with a blank subject", "amend", { subject: "" }, false],
    ["stash with a blank subject", "stash", { subject: "" }, true],
    ["stash with nothing staged", "stash", { stagedCount: 0 }, false],
  ])("%s: allowed %s", (_name, kind, over, allowed) => {
    expect(keyboardSubmitAllowed(kind, context(over))).toBe(allowed);
  });

  const key = (over: Partial<Parameters<typeof submitKeyOf>[0]>) => ({ key: "Enter", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...over });
  it.each<[string, Partial<Parameters<typeof submitKeyOf>[0]>, ComposerAction | null]>([
    ["Ctrl+Enter", { ctrlKey: true }, "commit"],
    ["Cmd+Enter", { metaKey: true }, "commit"],
    ["Ctrl+Shift+Enter", { ctrlKey: true, shiftKey: true }, "amend"],
    ["Cmd+Shift+Enter", { metaKey: true, shiftKey: true }, "amend"],
    ["Ctrl+Cmd+Enter", { ctrlKey: true, metaKey: true }, "stash"],
    ["Ctrl+Alt+Enter", { ctrlKey: true, altKey: true }, "stash"],
    ["Enter", {}, null],
    ["Shift+Enter", { shiftKey: true }, null],
    ["Ctrl+S", { key: "s", ctrlKey: true }, null],
  ])("%s asks for %s", (_name, over, kind) => {
    expect(submitKeyOf(key(over))).toBe(kind);
  });
});
