import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../../preferences/memoryStorage";
import { commitTableLayoutKey, readCommitTableLayout, storageGet, storageSetJson, writeCommitTableLayout } from "../../preferences/preferences";
import {
  DEFAULT_LAYOUT,
  lanesWidth,
  normaliseCommitTableLayout,
  renderColumns,
  resetColumn,
  resizeColumnBoundary,
  resizeMergedGraph,
  type GraphColumnNeeds,
} from "./columnLayout";

const needs = (lanes: number, badges = 120, date = 0): GraphColumnNeeds => ({ lanes: lanesWidth(lanes), badges, date });

describe("a stored layout read back", () => {
  it.each([
    ["nothing stored", undefined, DEFAULT_LAYOUT],
    ["not an object", "wide", DEFAULT_LAYOUT],
    ["widths out of bounds", { author: 5, date: 9000, sha: "x" }, { ...DEFAULT_LAYOUT, author: 120, date: 250 }],
    ["an older message and tags pair", { message: 400, tags: 120 }, { ...DEFAULT_LAYOUT, details: 520 }],
    ["details wins over the older pair", { details: 300, message: 400, tags: 120 }, { ...DEFAULT_LAYOUT, details: 300 }],
    ["badges past their limit", { branches: 600, graph: 60 }, { ...DEFAULT_LAYOUT, branches: 520, graph: 60 }],
    // 0 + 60 is under the merged minimum: the badges take the 80 px missing.
    ["a merged width under its minimum", { branches: 0, graph: 60 }, { ...DEFAULT_LAYOUT, branches: 80, graph: 60 }],
  ])("%s", (_name, stored, expected) => {
    expect(normaliseCommitTableLayout(stored)).toEqual(expected);
  });

  it.each([
    ["narrower than its minimum", 100, { branches: 0, graph: 140 }],
    ["badges take what the graph leaves", 400, { branches: 260, graph: 140 }],
    ["past the badges' limit the graph grows", 900, { branches: 520, graph: 380 }],
    ["wider than its maximum", 2000, { branches: 520, graph: 1080 }],
  ])("resizing the merged graph %s", (_name, width, split) => {
    expect(resizeMergedGraph(DEFAULT_LAYOUT, width)).toMatchObject(split);
  });
});

describe("what each list width shows", () => {
  // The list is the window less the sidebar (224 + 5) and the details panel (320).
  const list = (windowWidth: number) => windowWidth - 229 - 320;

  it.each([
    ["1440 × 900", list(1440), true],
    ["1280 × 800", list(1280), true],
    ["the smallest window", list(1080), true],
    ["1600 wide", list(1600), false],
  ])("at %s the layout is compact: %s", (_name, width, compact) => {
    expect(renderColumns(DEFAULT_LAYOUT, width, needs(3)).compact).toBe(compact);
  });

  it("fits twelve merged topics and main beside their badges", () => {
    const shown = renderColumns(DEFAULT_LAYOUT, list(1440), needs(13, 110));
    expect(shown.graph).toBe(lanesWidth(13));
    expect(shown.branches).toBe(110);
    expect(shown.widths.details).toBe(list(1440) - 110 - lanesWidth(13));
  });

  it("narrows the badge area to its badges, and the message gets the room", () => {
    const shown = renderColumns(DEFAULT_LAYOUT, list(1080), needs(2, 70));
    expect(shown).toMatchObject({ branches: 70, graph: 140 });
    expect(shown.widths.details).toBe(list(1080) - 210);
  });

  it("keeps the graph's stored width as its floor and the badges' as their ceiling", () => {
    expect(renderColumns(DEFAULT_LAYOUT, 1400, needs(1, 400))).toMatchObject({ branches: 180, graph: 140 });
  });

  it("gives the lanes the room first when it is short, keeping the start of the badges", () => {
    const width = list(1080);
    const shown = renderColumns(DEFAULT_LAYOUT, width, needs(30, 150));
    expect(shown.branches).toBe(96);
    expect(shown.graph).toBe(width - 200 - 96);
    expect(shown.branches + shown.graph + shown.widths.details).toBe(width);
  });

  it("widens the date column to its text, within its limit", () => {
    expect(renderColumns(DEFAULT_LAYOUT, 1400, needs(2, 0, 131)).widths.date).toBe(131);
    expect(renderColumns(DEFAULT_LAYOUT, 1400, needs(2, 0, 400)).widths.date).toBe(250);
    expect(renderColumns(DEFAULT_LAYOUT, 1400, needs(2, 0, 90)).widths.date).toBe(110);
  });

  it("reserves author, date, SHA and size only outside the compact layout", () => {
    const wide = renderColumns(DEFAULT_LAYOUT, 1000, needs(40, 0));
    // 1000 − 200 for the message − 450 for the four columns.
    expect(wide.graph).toBe(350);
    const compact = renderColumns(DEFAULT_LAYOUT, 900, needs(40, 0));
    expect(compact.graph).toBe(700);
  });
});

describe("resizing a column", () => {
  const shown = renderColumns(DEFAULT_LAYOUT, 1400, needs(4, 100));

  it.each([
    // The graph column starts from what it shows (100 + 140) and the message gives the 60 px.
    ["the graph column wider", "graph", 60, { branches: 160, graph: 140 }],
    ["the graph column past the message's minimum", "graph", 5000, { branches: 520 }],
    ["the author wider, as far as the date's minimum allows", "author", 30, { author: 210, date: 100 }],
    ["the author narrower than its minimum", "author", -300, { author: 120, date: 190 }],
    ["the last column alone", "size", 50, { size: 130, sha: 60 }],
  ] as const)("%s", (_name, column, delta, expected) => {
    expect(resizeColumnBoundary(DEFAULT_LAYOUT, shown, column, delta)).toMatchObject(expected);
  });

  it("resets a column towards its default on a double-click, as far as its neighbour allows", () => {
    const wide = { ...DEFAULT_LAYOUT, author: 400, date: 150 };
    // The date can grow by 100 to its maximum: the author gives those 100 and stops at 300.
    expect(resetColumn(wide, renderColumns(wide, 1600, needs(2)), "author")).toMatchObject({ author: 300, date: 250 });
    const narrow = { ...DEFAULT_LAYOUT, author: 150, date: 200 };
    expect(resetColumn(narrow, renderColumns(narrow, 1600, needs(2)), "author")).toMatchObject({ author: 200, date: 150 });
  });
});

describe("the stored layout of a repository", () => {
  beforeEach(() => vi.stubGlobal("localStorage", new MemoryStorage()));
  afterEach(() => vi.unstubAllGlobals());

  it("falls back to the layout stored without a repository and is written under its own key", () => {
    storageSetJson("vellumark.commit-table-layout.v3", { author: 300 });
    expect(readCommitTableLayout("/src/a b").author).toBe(300);
    writeCommitTableLayout("/src/a b", { ...DEFAULT_LAYOUT, author: 250 });
    expect(commitTableLayoutKey("/src/a b")).toBe("vellumark.commit-table-layout.v3:%2Fsrc%2Fa%20b");
    expect((JSON.parse(storageGet(commitTableLayoutKey("/src/a b"))!) as { author: number }).author).toBe(250);
    expect(readCommitTableLayout("/src/a b").author).toBe(250);
    expect(readCommitTableLayout("/src/other").author).toBe(300);
  });
});
