import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import type { RepositoryHead, RepositorySnapshot } from "../../repository/types";
import { INITIAL_SELECTION, type RepositorySelection } from "../../store/selection";
import { browserMenuEntries } from "./browserMenu";
import { FILE_BROWSER_FOLDERS_KEY, FILE_BROWSER_MODE_KEY, readAllFolders, readModes } from "./browserStorage";
import { ListModeStore, repositoryModePossible } from "./listMode";

const HEAD = "1".repeat(40);
const repository = (head: RepositoryHead, isBare = false): RepositorySnapshot => ({
  name: "repo",
  path: "/repo",
  worktreePath: null,
  gitDirectory: "/repo/.git",
  gitCommonDirectory: "/repo/.git",
  head,
  branches: 1,
  tags: 0,
  isBare,
  repositoryState: "clean",
  remotes: [],
});
const onMain = repository({ kind: "branch", name: "main", commit: HEAD });
const selected = (patch: Partial<RepositorySelection>): RepositorySelection => ({ ...INITIAL_SELECTION, ...patch });

describe("when the browser can show", () => {
  it.each([
    ["nothing selected", onMain, selected({}), true],
    ["the draft row", onMain, selected({ draftSelected: true }), true],
    ["the HEAD commit", onMain, selected({ selectedCommitId: HEAD }), true],
    ["another commit", onMain, selected({ selectedCommitId: "2".repeat(40) }), false],
    ["a stash", onMain, selected({ selectedStash: "3".repeat(40) }), false],
    ["a comparison", onMain, selected({ comparison: { base: HEAD, target: "2".repeat(40) } }), false],
    ["a detached HEAD", repository({ kind: "detached", commit: HEAD }), selected({ draftSelected: true }), false],
    ["a branch without a commit", repository({ kind: "unborn", name: "main" }), selected({}), false],
    ["a bare repository", repository({ kind: "branch", name: "main", commit: HEAD }, true), selected({}), false],
  ])("with %s: %s", (_name, snapshot, selection, possible) => {
    expect(repositoryModePossible(snapshot, selection)).toBe(possible);
  });
});

describe("the stored mode and folders", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = installMemoryStorage();
  });

  it.each([
    ["nothing stored", null, {}],
    ["text that is not JSON", "{", {}],
    ["a list", "[]", {}],
    ["other values dropped", JSON.stringify({ "/a": "repository", "/b": "tree", "/c": 1, "/d": "commit" }), { "/a": "repository", "/d": "commit" }],
  ])("reads modes from %s", (_name, stored, expected) => {
    if (stored !== null) storage.setItem(FILE_BROWSER_MODE_KEY, stored);
    expect(readModes()).toEqual(expected);
  });

  it("reads folder lists, keeping their texts only", () => {
    storage.setItem(FILE_BROWSER_FOLDERS_KEY, JSON.stringify({ "/a": ["src", 3, "src", "lib"], "/b": "src" }));
    expect(readAllFolders()).toEqual({ "/a": ["src", "lib"] });
  });

  it("takes the stored mode, and stores what the user picks but not a forced return", () => {
    storage.setItem(FILE_BROWSER_MODE_KEY, JSON.stringify({ "/repo": "repository" }));
    const modes = new ListModeStore();
    expect(modes.modeOf("/repo")).toBe("repository");
    expect(modes.modeOf("/elsewhere")).toBe("commit");
    modes.setMode("/repo", "commit", false);
    expect(modes.modeOf("/repo")).toBe("commit");
    expect(readModes()).toEqual({ "/repo": "repository" });
    modes.setMode("/elsewhere", "repository");
    expect(readModes()).toEqual({ "/repo": "repository", "/elsewhere": "repository" });
  });

  it("shows a path in the tree: the browser opens, every folder holding it opens, and the file waits to be reviewed once", () => {
    storage.setItem(FILE_BROWSER_FOLDERS_KEY, JSON.stringify({ "/repo": ["docs"] }));
    const modes = new ListModeStore();
    modes.showInTree("/repo", "src/lib/a.ts");
    expect(modes.modeOf("/repo")).toBe("repository");
    expect(readModes()).toEqual({ "/repo": "repository" });
    expect([...modes.foldersOf("/repo")].sort()).toEqual(["docs", "src", "src/lib"]);
    expect(readAllFolders()).toEqual({ "/repo": ["docs", "src", "src/lib"] });
    expect(modes.takeReveal("/repo")).toBe("src/lib/a.ts");
    expect(modes.takeReveal("/repo")).toBeNull();
    modes.showInTree("/repo", "assets/icons", true);
    expect(modes.foldersOf("/repo").has("assets/icons")).toBe(true);
    expect(modes.takeReveal("/repo")).toBe("");
  });

  it("remembers opening and closing per repository", () => {
    const modes = new ListModeStore();
    modes.setOpen("/repo", "src", true);
    modes.setOpen("/other", "lib", true);
    modes.setOpen("/repo", "src", false);
    expect(readAllFolders()).toEqual({ "/repo": [], "/other": ["lib"] });
  });
});

describe("an entry's menu", () => {
  it.each([
    ["a file", { kind: "file", path: "a/b.txt" }, ["Open project and go to file", "Rename", "Delete"]],
    ["a folder", { kind: "folder", path: "a" }, ["Open project and go to file", "Rename", "New file", "New folder", "Delete"]],
    ["the top level", { kind: "folder", path: "" }, ["Open project and go to file", "New file", "New folder"]],
  ] as const)("of %s", (_name, target, labels) => {
    expect(browserMenuEntries(target).map((entry) => entry.label)).toEqual(labels);
  });
});
