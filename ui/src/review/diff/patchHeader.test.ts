import { describe, expect, it } from "vitest";
import { visibleLineIndexes } from "../patchPresentation";
import { fileBarOf, modeName, shownHunkHeader } from "./patchHeader";
import { patchLines } from "./patchLines.testSupport";

describe("the file bar", () => {
  it.each([
    ["a new file", ["#diff --git a/f b/f", "#new file mode 100644", "#index 0000000..e69de29", "#--- /dev/null", "#+++ b/f"], null, { change: "Added", mode: "100644", modeChange: null, fromPath: null }],
    ["a deleted file", ["#diff --git a/f b/f", "#deleted file mode 100755", "#index e69de29..0000000"], null, { change: "Deleted", mode: "100755", modeChange: null, fromPath: null }],
    ["a changed file keeps the mode of its index line", ["#diff --git a/f b/f", "#index 665b3bd..467c50c 100644", "#--- a/f", "#+++ b/f"], null, { change: "Modified", mode: "100644", modeChange: null, fromPath: null }],
    ["a mode change", ["#diff --git a/f b/f", "#old mode 100644", "#new mode 100755"], null, { change: "Modified", mode: "100755", modeChange: { from: "100644", to: "100755" }, fromPath: null }],
    ["a rename from its header", ["#diff --git a/old b/f", "#similarity index 90%", "#rename from old", "#rename to f"], "old", { change: "Renamed", mode: null, modeChange: null, fromPath: "old" }],
    ["a rename known only from the old path", [], "old", { change: "Renamed", mode: null, modeChange: null, fromPath: "old" }],
    ["a copy", ["#copy from base", "#copy to f"], null, { change: "Copied", mode: null, modeChange: null, fromPath: "base" }],
    ["nothing for a patch without a header (a hosting service's)", [], null, null],
  ])("names %s", (_, header, oldPath, bar) => {
    const lines = header.length === 0 ? [] : patchLines(header.join("\n"));
    expect(fileBarOf(lines, "f", oldPath)).toEqual(bar);
  });

  it.each([
    ["100755", "executable"],
    ["120000", "symbolic link"],
    ["100600", "100600"],
  ])("calls mode %s %s", (mode, name) => expect(modeName(mode)).toBe(name));
});

describe("hunk headers over the shown lines", () => {
  const numbered = (count: number) => Array.from({ length: count }, (_, line) => ` ${line + 1}`);

  it.each([
    [
      "a change at the end of a long hunk counts only the context shown before it",
      ["@@ -1,8 +1,9 @@ fn main", ...numbered(7), "+x", " 8"],
      null,
      "@@ -5,4 +5,5 @@ fn main",
    ],
    ["a new file", ["@@ -0,0 +1,3 @@", "+a", "+b", "+c"], null, "@@ -0,0 +1,3 @@"],
    ["a fully shown hunk keeps git's numbers", ["@@ -1,2 +1,2 @@", "-a", "+b", " c"], null, "@@ -1,2 +1,2 @@"],
    ["a one-line side leaves out its count", ["@@ -3 +3 @@", "-a", "+b"], null, "@@ -3 +3 @@"],
    ["a deletion shown alone starts the empty new side at the line before", ["@@ -5,3 +5,2 @@", " a", "-b", " c"], [2], "@@ -6 +5,0 @@"],
  ])("%s", (_, text, only, expected) => {
    const lines = patchLines(text.join("\n"));
    const shown = new Set(only ?? visibleLineIndexes(lines));
    expect(shownHunkHeader(lines, 0, shown)).toBe(expected);
  });

  it("counts each hunk of a patch on its own", () => {
    const lines = patchLines(["@@ -1,2 +1,2 @@", "-a", "+A", " b", "@@ -20,6 +20,6 @@", ...Array.from({ length: 5 }, (_, line) => ` ${line + 20}`), "-z", "+Z"].join("\n"));
    const shown = new Set(visibleLineIndexes(lines));
    const second = lines.findIndex((line, index) => index > 0 && line.kind === "hunk");
    expect([shownHunkHeader(lines, 0, shown), shownHunkHeader(lines, second, shown)]).toEqual(["@@ -1,2 +1,2 @@", "@@ -22,4 +22,4 @@"]);
  });
});
