import { describe, expect, it } from "vitest";
import { findCounterText, findInTexts, findScrollTop, stepMatch } from "./conversationFind";

describe("find over a conversation's texts", () => {
  it.each([
    { name: "nothing typed finds nothing", texts: ["abc"], query: "", matches: [] },
    { name: "case is ignored", texts: ["Plan the PLAN", "a plan"], query: "plan", matches: [[0, 0, 4], [0, 9, 13], [1, 2, 6]] },
    { name: "occurrences do not overlap", texts: ["aaaa"], query: "aa", matches: [[0, 0, 2], [0, 2, 4]] },
    { name: "characters of patterns are literal", texts: ["a.b a*b (x)"], query: "(x)", matches: [[0, 8, 11]] },
    { name: "a dot matches only a dot", texts: ["axb a.b"], query: ".", matches: [[0, 5, 6]] },
    { name: "offsets stay those of the shown text when case folding changes lengths", texts: ["İstanbul ist"], query: "ist", matches: [[0, 9, 12]] },
    { name: "a text without the query adds nothing", texts: ["first", "", "second first"], query: "first", matches: [[0, 0, 5], [2, 7, 12]] },
  ])("$name", ({ texts, query, matches }) => {
    expect(findInTexts(texts, query).map((match) => [match.text, match.start, match.end])).toEqual(matches);
  });
});

describe("moving between matches", () => {
  it.each([
    { active: 0, count: 3, direction: 1, next: 1 },
    { active: 2, count: 3, direction: 1, next: 0 },
    { active: 0, count: 3, direction: -1, next: 2 },
    { active: -1, count: 3, direction: 1, next: 0 },
    { active: 5, count: 3, direction: -1, next: 2 },
    { active: 0, count: 0, direction: 1, next: 0 },
  ] as const)("from $active of $count by $direction gives $next", ({ active, count, direction, next }) => {
    expect(stepMatch(active, count, direction)).toBe(next);
  });
});

describe("the counter", () => {
  it.each([
    { query: "", active: 0, count: 0, text: "Find" },
    { query: "x", active: 0, count: 0, text: "No results" },
    { query: "x", active: 0, count: 4, text: "1/4" },
    { query: "x", active: 3, count: 4, text: "4/4" },
  ])("$query with $active of $count reads $text", ({ query, active, count, text }) => {
    expect(findCounterText(query, active, count)).toBe(text);
  });
});

describe("scrolling the active match into view", () => {
  it.each([
    { name: "a match in view stays", top: 300, height: 20, view: 600, scroll: 0, to: null },
    { name: "a match under the top inset is placed a third down", top: 1130, height: 20, view: 600, scroll: 1100, to: 1130 - (600 - 20) / 3 },
    { name: "a match below the view is placed a third down", top: 2000, height: 20, view: 600, scroll: 0, to: 2000 - (600 - 20) / 3 },
    { name: "a match at the bottom inset counts as out of view", top: 590, height: 20, view: 600, scroll: 0, to: 590 - (600 - 20) / 3 },
    { name: "a tall match keeps the top inset", top: 1000, height: 560, view: 600, scroll: 0, to: 1000 - 56 },
    { name: "a low view takes a fifth of its height as the inset", top: 1000, height: 190, view: 200, scroll: 0, to: 1000 - 40 },
    { name: "the position never goes above the start", top: 10, height: 20, view: 600, scroll: 400, to: 0 },
  ])("$name", ({ top, height, view, scroll, to }) => {
    expect(findScrollTop(top, height, view, scroll)).toBe(to);
  });
});
