import { describe, expect, it } from "vitest";
import { pastedMessage, wholeMessageKey, type KeyLike } from "./messageEditing";

const key = (name: string, over: Partial<KeyLike> = {}): KeyLike => ({ key: name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...over });

describe("whole-message selection", () => {
  it.each<[string, KeyLike, boolean, string]>([
    ["Ctrl+A", key("a", { ctrlKey: true }), false, "select"],
    ["Cmd+A", key("a", { metaKey: true }), false, "select"],
    ["Ctrl+Shift+A", key("A", { ctrlKey: true, shiftKey: true }), false, "none"],
    ["Ctrl+Alt+A", key("a", { ctrlKey: true, altKey: true }), false, "none"],
    ["a letter without a selection", key("x"), false, "none"],
    ["Escape", key("Escape"), true, "end"],
    ["ArrowLeft", key("ArrowLeft"), true, "end"],
    ["Home", key("Home"), true, "end"],
    ["Tab", key("Tab"), true, "end"],
    ["Shift", key("Shift", { shiftKey: true }), true, "none"],
    ["Ctrl+C", key("c", { ctrlKey: true }), true, "none"],
  ])("%s gives %s", (_name, event, selected, kind) => {
    expect(wholeMessageKey(event, selected).kind).toBe(kind);
  });

  it.each([
    ["a printable key", key("Q", { shiftKey: true }), { subject: "Q", description: "" }],
    ["Backspace", key("Backspace"), { subject: "", description: "" }],
    ["Delete", key("Delete"), { subject: "", description: "" }],
    ["Enter", key("Enter"), { subject: "", description: "" }],
  ])("%s replaces the whole message", (_name, event, message) => {
    expect(wholeMessageKey(event, true)).toEqual({ kind: "replace", message });
  });
});

describe("pasting a message", () => {
  it.each([
    ["a line break into the subject", "subject", "Title\r\nBody line", "", { subject: "Title", description: "Body line" }],
    ["one line into the subject", "subject", "Just a title", "", null],
    ["a blank line into an empty description", "description", "Title\n\nBody", "", { subject: "Title", description: "Body" }],
    ["a blank line into a description with text", "description", "Title\n\nBody", "typed", null],
    ["one break into an empty description", "description", "two\nlines", "", null],
  ] as const)("%s", (_name, field, text, description, expected) => {
    expect(pastedMessage(field, text, description)).toEqual(expected);
  });
});
