import { describe, expect, it } from "vitest";
import { draftBuckets } from "./draftBuckets";
import { fileMenuEntries, menuPosition } from "./fileMenu";
import { conflicted, entry, staged, untracked } from "./reviewFixtures.testSupport";

const fileOf = (e: ReturnType<typeof entry>) => draftBuckets([e]).unstaged[0] ?? draftBuckets([e]).staged[0];
const labels = (entries: ReturnType<typeof fileMenuEntries>) => entries.map((item) => `${item.label}${item.enabled ? "" : " (disabled)"}`);

describe("file menu", () => {
  it.each([
    ["a tracked change", entry("src/a.ts"), false, ["Open project and go to file", "Open folder", "Add to .gitignore", "Untrack file…"]],
    ["an untracked file", untracked("new.ts"), false, ["Open project and go to file", "Open folder", "Add to .gitignore"]],
    ["a staged deletion", staged("gone.ts", { indexStatus: "D" }), false, ["Open project and go to file", "Open folder", "Add to .gitignore"]],
    ["the ignore file", entry(".gitignore"), false, ["Open project and go to file", "Open folder", "Untrack file…"]],
    ["a conflicted file", conflicted("clash.ts"), false, ["Open project and go to file", "Open folder", "Resolve in the conflict view", "Open merge tool", "Add to .gitignore", "Untrack file… (disabled)"]],
    ["a change while an action runs", entry("a.ts"), true, ["Open project and go to file", "Open folder", "Add to .gitignore (disabled)", "Untrack file… (disabled)"]],
  ])("offers for %s", (_name, e, pending, expected) => {
    expect(labels(fileMenuEntries({ kind: "file", file: fileOf(e) }, pending))).toEqual(expected);
  });

  it("opens a file's own folder", () => {
    expect(fileMenuEntries({ kind: "file", file: fileOf(entry("src/deep/a.ts")) }, false)[1].action).toEqual({ kind: "reveal", path: "src/deep" });
  });

  it.each([
    ["tracked files", [entry("lib/a"), untracked("lib/b")], ["Go to folder", "Add folder to .gitignore", "Untrack folder…"]],
    ["only untracked files", [untracked("lib/a")], ["Go to folder", "Add folder to .gitignore"]],
    ["a conflict", [entry("lib/a"), conflicted("lib/b")], ["Go to folder", "Add folder to .gitignore", "Untrack folder… (disabled)"]],
  ])("offers for a folder holding %s", (_name, entries, expected) => {
    const files = draftBuckets(entries).unstaged;
    expect(labels(fileMenuEntries({ kind: "folder", path: "lib", files }, false))).toEqual(expected);
  });

  it.each([
    ["a changed file", { kind: "file" as const, file: fileOf(entry("src/a.ts")) }, { kind: "showInTree", path: "src/a.ts", folder: false }],
    ["a folder", { kind: "folder" as const, path: "lib", files: draftBuckets([entry("lib/a")]).unstaged }, { kind: "showInTree", path: "lib", folder: true }],
    ["a file deleted from the working tree", { kind: "file" as const, file: fileOf(entry("gone.ts", { worktreeStatus: "D" })) }, null],
  ])("shows %s in the repository tree while the browser can show", (_name, target, action) => {
    const offered = (canShow: boolean) => fileMenuEntries(target, false, canShow).find((item) => item.label === "Show in repository tree")?.action ?? null;
    expect(offered(true)).toEqual(action);
    expect(offered(false)).toBeNull();
  });

  it.each([
    [{ x: 100, y: 100 }, { left: 100, top: 100 }],
    [{ x: 900, y: 100 }, { left: 740, top: 100 }],
    [{ x: 100, y: 590 }, { left: 100, top: 528 }],
    [{ x: 999, y: 599 }, { left: 740, top: 528 }],
  ])("opens at %j as %j in a 1000×600 window", (pointer, position) => {
    expect(menuPosition(pointer, { width: 1000, height: 600 })).toEqual(position);
  });
});
