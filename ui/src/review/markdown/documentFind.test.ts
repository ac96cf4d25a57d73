// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { countsPerBlock, findInBlocks, textRange } from "./documentFind";

describe("find in the rendered document", () => {
  const texts = ["Alpha beta alpha", "nothing here", "ALPHAalpha"];
  it.each([
    ["alpha", false, [[0, 0, 5], [0, 11, 16], [2, 0, 5], [2, 5, 10]], [2, 0, 2]],
    ["alpha", true, [[0, 11, 16], [2, 5, 10]], [1, 0, 1]],
    ["  beta ", false, [[0, 6, 10]], [1, 0, 0]],
    ["gamma", false, [], [0, 0, 0]],
    ["   ", false, [], [0, 0, 0]],
  ])("%j (match case: %s)", (query, matchCase, expected, counts) => {
    const matches = findInBlocks(texts, query, matchCase);
    expect(matches.map((match) => [match.block, match.start, match.end])).toEqual(expected);
    expect(countsPerBlock(matches, texts.length)).toEqual(counts);
  });

  it("finds a match that spans elements", () => {
    const holder = document.createElement("p");
    holder.innerHTML = "one <b>two</b> three";
    expect(textRange(holder, 2, 7)?.toString()).toBe("e two");
    expect(textRange(holder, 40, 41)).toBeNull();
  });
});
