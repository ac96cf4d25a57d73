import { describe, expect, it } from "vitest";
import type { PatchLine } from "../ipc/generated/commandResults";
import { isImagePath, sizeText, visibleLineIndexes } from "./patchPresentation";

// A hunk written as text: "@" a header, "+"/"-" changes, " " context, "#" metadata.
function lines(text: string): PatchLine[] {
  return text.split("\n").map((line): PatchLine => {
    const kind = line.startsWith("@") ? "hunk" : line.startsWith("+") ? "addition" : line.startsWith("-") ? "deletion" : line.startsWith("#") ? "metadata" : "context";
    return { kind, content: line, oldLine: null, newLine: null, lineEnding: "lf" };
  });
}
const shownText = (patch: PatchLine[]) => visibleLineIndexes(patch).map((index) => patch[index].content);

describe("hunk presentation", () => {
  it("shows context within three lines of a change and hides the rest", () => {
    const patch = lines(["@@ -1,11 +1,11 @@", " c1", " c2", " c3", " c4", " c5", "-old", "+new", " d1", " d2", " d3", " d4"].join("\n"));
    expect(shownText(patch)).toEqual(["@@ -1,11 +1,11 @@", " c3", " c4", " c5", "-old", "+new", " d1", " d2", " d3"]);
  });

  it("adds the enclosing lines of the first shown line, however far above", () => {
    const patch = lines(
      [
        "@@ -1,12 +1,12 @@",
        " class Shape {",
        "   int sides;",
        "",
        "   double area() {",
        "     double total = 0;",
        "     total += 1;",
        "     total += 2;",
        "     total += 3;",
        "     total += 4;",
        "-    return total;",
        "+    return total * 2;",
        "   }",
      ].join("\n"),
    );
    expect(shownText(patch)).toEqual([
      "@@ -1,12 +1,12 @@",
      " class Shape {",
      "   double area() {",
      "     total += 2;",
      "     total += 3;",
      "     total += 4;",
      "-    return total;",
      "+    return total * 2;",
      "   }",
    ]);
  });

  it("treats every hunk on its own and keeps metadata", () => {
    const patch = lines(["# diff --git a/f b/f", "@@ -1,2 +1,2 @@", "-a", "+b", " x1", "@@ -20,2 +20,2 @@", " y1", " y2", " y3", " y4", "+z"].join("\n"));
    expect(shownText(patch)).toEqual(["# diff --git a/f b/f", "@@ -1,2 +1,2 @@", "-a", "+b", " x1", "@@ -20,2 +20,2 @@", " y2", " y3", " y4", "+z"]);
  });
});

describe("overlay texts", () => {
  it.each([
    [512, "512 B"],
    [524_289, "512.0 KiB"],
    [3 * 1024 * 1024 + 512 * 1024, "3.5 MiB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it.each([
    ["logo.PNG", true],
    ["art/icon.svg", true],
    ["photo.jpeg", true],
    ["anim.apng", true],
    ["notes.txt", false],
    ["png", false],
  ])("%s is an image: %s", (path, image) => {
    expect(isImagePath(path)).toBe(image);
  });
});
