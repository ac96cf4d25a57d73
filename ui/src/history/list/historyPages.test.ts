import { describe, expect, it } from "vitest";
import { appendPage } from "./historyPages";

const ids = (list: readonly { id: string }[]) => list.map((item) => item.id);
const items = (...names: string[]) => names.map((id) => ({ id }));

describe("appendPage", () => {
  it.each([
    ["new ids", ["a", "b"], ["c", "d"], ["a", "b", "c", "d"]],
    ["ids already loaded are dropped", ["a", "b"], ["b", "c"], ["a", "b", "c"]],
    ["an empty page", ["a"], [], ["a"]],
  ])("%s", (_name, current, page, expected) => {
    expect(ids(appendPage(items(...current), items(...page)))).toEqual(expected);
  });

  it("knows every id of a list built page by page, and of a list extended twice", () => {
    const first = appendPage(items("a"), items("b"));
    const second = appendPage(first, items("c"));
    expect(ids(appendPage(second, items("a", "c", "d")))).toEqual(["a", "b", "c", "d"]);
    // `first` was extended already: a second append still drops what it holds.
    expect(ids(appendPage(first, items("b", "x")))).toEqual(["a", "b", "x"]);
    expect(ids(appendPage(first, items("c")))).toEqual(["a", "b", "c"]);
  });
});
