import { describe, expect, it } from "vitest";
import { isEditableTarget, undoRedoOf, type KeyChord } from "./undoShortcut";

const chord = (key: string, over: Partial<KeyChord> = {}): KeyChord => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...over });

describe("the undo and redo keys", () => {
  it.each([
    { name: "Ctrl+Z", chord: chord("z", { ctrlKey: true }), step: "undo" },
    { name: "Cmd+Z", chord: chord("z", { metaKey: true }), step: "undo" },
    { name: "Ctrl+Z with Caps Lock", chord: chord("Z", { ctrlKey: true }), step: "undo" },
    { name: "Ctrl+Shift+Z", chord: chord("Z", { ctrlKey: true, shiftKey: true }), step: "redo" },
    { name: "Cmd+Shift+Z", chord: chord("Z", { metaKey: true, shiftKey: true }), step: "redo" },
    { name: "Ctrl+Alt+Z", chord: chord("z", { ctrlKey: true, altKey: true }), step: null },
    { name: "Z alone", chord: chord("z"), step: null },
    { name: "Shift+Z", chord: chord("Z", { shiftKey: true }), step: null },
    { name: "Ctrl+Y", chord: chord("y", { ctrlKey: true }), step: null },
  ])("$name outside a text field", ({ chord: pressed, step }) => {
    expect(undoRedoOf(pressed, false)).toBe(step);
  });

  it.each([chord("z", { ctrlKey: true }), chord("Z", { ctrlKey: true, shiftKey: true })])("stays with a text field: %j", (pressed) => {
    expect(undoRedoOf(pressed, true)).toBeNull();
  });

  it.each([
    ["an input", "input, textarea, select, [contenteditable='true'], .xterm-viewport", true],
    ["a row of the history", null, false],
  ])("a target inside %s is editable: %s", (_, match, editable) => {
    const seen: string[] = [];
    const target = {
      closest: (selector: string) => {
        seen.push(selector);
        return match === selector ? {} : null;
      },
    };
    expect(isEditableTarget(target as unknown as EventTarget)).toBe(editable);
    expect(seen).toEqual(["input, textarea, select, [contenteditable='true'], .xterm-viewport"]);
  });

  it("a target that is not an element (the window) is not editable", () => {
    expect(isEditableTarget(null)).toBe(false);
    expect(isEditableTarget({} as EventTarget)).toBe(false);
  });
});
