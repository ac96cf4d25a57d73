import { describe, expect, it } from "vitest";
import { revealedLength } from "./progressiveReveal";

describe("revealing a reply", () => {
  const long = "x".repeat(10_000);
  it.each([
    ["a 36th of a small backlog per frame", "x".repeat(360), 0, 16, 10],
    ["at least one character", "abc", 0, 16, 1],
    ["at most 80 characters per frame", long, 0, 16, 80],
    ["per nominal frame that passed", long, 0, 48, 240],
    ["one frame when less time passed", long, 100, 5, 180],
    ["never past the end", "x".repeat(40), 39, 160, 40],
    ["everything when nothing is hidden", "abc", 5, 16, 3],
  ])("%s", (_name, text, shown, elapsed, length) => {
    expect(revealedLength(text, shown, elapsed)).toBe(length);
  });

  it("never splits a surrogate pair", () => {
    const text = `${"a".repeat(35)}😀${"b".repeat(70)}`;
    // Three characters from 33 would end between the halves of the emoji at 35 and 36.
    expect(revealedLength(text, 33, 16)).toBe(37);
  });
});
