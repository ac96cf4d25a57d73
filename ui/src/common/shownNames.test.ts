import { describe, expect, it } from "vitest";
import { shownName, shownText } from "./shownNames";

describe("shownName", () => {
  it.each([
    ["main", "main"],
    ["feature/grüße", "feature/grüße"],
    ["emoji-😀", "emoji-😀"],
    // A right-to-left override would show the rest backwards: "fixexe.txt" read as "fixtxt.exe".
    ["fix\u202Etxt.exe", "fix<U+202E>txt.exe"],
    ["ma\u200Bin", "ma<U+200B>in"],
    ["\uFEFFv1", "<U+FEFF>v1"],
    ["a\u2066b\u2069c", "a<U+2066>b<U+2069>c"],
    ["arabic\u061Cmark", "arabic<U+061C>mark"],
    ["tag\u{E0041}", "tag<U+E0041>"],
    ["c1\u0085control", "c1<U+0085>control"],
    ["tab\there", "tab<U+0009>here"],
    ["two\nlines", "two<U+000A>lines"],
  ])("%j is shown as %j", (name, shown) => {
    expect(shownName(name)).toBe(shown);
  });
});

describe("shownText", () => {
  it.each([
    ["Deleted tag v1.", "Deleted tag v1."],
    ["Delete tag v1\u202E0.2 from abc1234?\n\nThis removes it.", "Delete tag v1<U+202E>0.2 from abc1234?\n\nThis removes it."],
    ["Git failed: branch `x\u200Dy` already exists\tnote", "Git failed: branch `x<U+200D>y` already exists\tnote"],
    ["bell\u0007", "bell<U+0007>"],
  ])("%j is shown as %j", (text, shown) => {
    expect(shownText(text)).toBe(shown);
  });
});
