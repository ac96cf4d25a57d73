import { describe, expect, it } from "vitest";
import type { IdeApplication } from "../ipc/generated/commandResults";
import { ideCommittedValue, ideHelpText, ideShownValue, ideSuggestions } from "./ideChoice";

const vscode: IdeApplication = { name: "Visual Studio Code", path: "/usr/bin/code", aliases: ["code"] };
const cursor: IdeApplication = { name: "Cursor", path: "/opt/cursor/cursor" };
const named: IdeApplication = { name: "code", path: "/home/u/bin/code-wrapper" };
const applications = [vscode, cursor];

describe("the help text of Open in IDE", () => {
  it.each([
    ["while the list loads", { loading: true, applications }, "Looking for installed applications..."],
    ["with applications found", { loading: false, applications }, "Pick an installed app or enter a command."],
    ["with none found or a failed listing", { loading: false, applications: [] }, "Command or app path launched with the repository folder."],
  ])("%s", (_name, state, text) => {
    expect(ideHelpText(state)).toBe(text);
  });
});

describe("what the field shows for the stored command", () => {
  it.each([
    ["an application's path", "/usr/bin/code", "Visual Studio Code"],
    ["an alias the backend matched", "code", "Visual Studio Code"],
    ["a command no application answers to", "subl --wait", "subl --wait"],
    ["a path of another letter case", "/USR/BIN/CODE", "/USR/BIN/CODE"],
    ["nothing stored", "", ""],
  ])("%s", (_name, stored, shown) => {
    expect(ideShownValue(stored, applications)).toBe(shown);
  });
});

describe("the applications listed while typing", () => {
  const many = Array.from({ length: 12 }, (_, n) => ({ name: `IDE ${n}`, path: `/opt/ide${n}/bin/ide` }));
  it.each([
    ["all for an empty text, at most eight", many, "", many.slice(0, 8)],
    ["by name, in locale lower case", applications, "VISUAL", [vscode]],
    ["by path", applications, "/opt/", [cursor]],
    ["across the blank between name and path", applications, "cursor /opt", [cursor]],
    ["none", applications, "emacs", []],
  ])("%s", (_name, list, typed, expected) => {
    expect(ideSuggestions(list, typed)).toEqual(expected);
  });
});

describe("what committing the typed text stores", () => {
  it.each([
    ["the text shown, unchanged: nothing", "Visual Studio Code", "Visual Studio Code", applications, null],
    ["the shown text with blanks around: nothing", "  Cursor ", "Cursor", applications, null],
    ["a name in another case: its path", "visual studio CODE", "", applications, "/usr/bin/code"],
    ["a path in another case: the application's path", "/OPT/CURSOR/CURSOR", "", applications, "/opt/cursor/cursor"],
    ["\"Code\" with an application named code: its path", "Code", "", [vscode, named], "/home/u/bin/code-wrapper"],
    ["a command of the user's own: trimmed", "  zed --new  ", "", applications, "zed --new"],
    ["an emptied field: the key goes", "   ", "Cursor", applications, ""],
  ])("%s", (_name, typed, shown, list, stored) => {
    expect(ideCommittedValue(typed, shown, list)).toBe(stored);
  });
});
