import { describe, expect, it } from "vitest";
import { movedHighlight, shellHelpText, shellOptionHint, shellOptions, shellShownValue, shellSuggestions, type ShellListState } from "./shellChoice";

const loaded: ShellListState = {
  kind: "loaded",
  list: {
    defaultShell: "/bin/bash",
    shells: [
      { name: "bash", path: "/bin/bash" },
      { name: "zsh", path: "/usr/bin/zsh" },
    ],
  },
};
const unnamedDefault: ShellListState = { kind: "loaded", list: { defaultShell: null, shells: [] } };

describe("the help text of Terminal shell", () => {
  it.each([
    ["while loading", { kind: "loading" } as const, "Looking for installed shells..."],
    ["after a failure", { kind: "failed" } as const, "Could not detect shells. Enter an executable or command, or use the system default."],
    ["once listed", loaded, "Pick a detected shell or enter an executable or command. Leave empty to use the default shell for your system."],
  ])("%s", (_name, state, text) => {
    expect(shellHelpText(state)).toBe(text);
  });
});

describe("the options", () => {
  it.each([
    ["the named default first, then the shells", loaded, ["System default (/bin/bash)", "bash", "zsh"]],
    ["a default the backend does not name", unnamedDefault, ["System default"]],
    ["while loading", { kind: "loading" } as const, ["System default"]],
    ["after a failure", { kind: "failed" } as const, ["System default"]],
  ])("%s", (_name, state, names) => {
    const options = shellOptions(state);
    expect(options.map((option) => option.name)).toEqual(names);
    expect(options[0].path).toBe("");
  });

  it("says where each option leads", () => {
    expect(shellOptions(loaded).map(shellOptionHint)).toEqual(["Use the default shell for your system", "/bin/bash", "/usr/bin/zsh"]);
  });
});

describe("the list while typing", () => {
  const options = shellOptions(loaded);
  it.each([
    ["before any typing: all", null, ["System default (/bin/bash)", "bash", "zsh"]],
    ["an emptied field: all", " ", ["System default (/bin/bash)", "bash", "zsh"]],
    ["by name, the default kept", "ZS", ["System default (/bin/bash)", "zsh"]],
    ["by path", "/usr/", ["System default (/bin/bash)", "zsh"]],
    ["nothing matching: the default alone", "fish", ["System default (/bin/bash)"]],
  ])("%s", (_name, typed, names) => {
    expect(shellSuggestions(options, typed).map((option) => option.name)).toEqual(names);
  });
});

describe("the highlight", () => {
  it.each([
    ["down from none: the first", null, 3, 1, 0],
    ["up from none: the last", null, 3, -1, 2],
    ["down from the last wraps", 2, 3, 1, 0],
    ["up from the first wraps", 0, 3, -1, 2],
    ["down in between", 0, 3, 1, 1],
    ["past a list that shrank: from the end", 5, 2, 1, 0],
    ["an empty list: none", null, 0, 1, null],
  ] as const)("%s", (_name, current, count, step, next) => {
    expect(movedHighlight(current, count, step)).toBe(next);
  });
});

describe("what the field shows when not focused", () => {
  const options = shellOptions(loaded);
  it.each([
    ["nothing stored: the system default", "", "System default (/bin/bash)"],
    ["a detected shell: its name", "/usr/bin/zsh", "zsh"],
    ["a command of the user's own: the text", "nu --login", "nu --login"],
  ])("%s", (_name, stored, shown) => {
    expect(shellShownValue(stored, options)).toBe(shown);
  });
});
