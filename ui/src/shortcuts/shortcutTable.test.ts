import { describe, expect, it } from "vitest";
import { chordOnPlatform, shownSections } from "./shortcutTable";

describe("the shortcuts list", () => {
  it.each([
    { chord: "⌘⇧[", mac: "⌘⇧[", other: "Ctrl+Shift+[" },
    { chord: "⌘W", mac: "⌘W", other: "Ctrl+W" },
    { chord: "Ctrl ⇧Enter", mac: "Ctrl ⇧Enter", other: "Ctrl+Shift+Enter" },
    { chord: "⌘Ctrl Enter", mac: "⌘Ctrl Enter", other: null },
    { chord: "Esc", mac: "Esc", other: "Esc" },
    { chord: "⇧Space", mac: "⇧Space", other: "Shift+Space" },
    { chord: "⌘⇧+", mac: "⌘⇧+", other: "Ctrl+Shift+Plus" },
  ])("$chord reads $mac on macOS and $other elsewhere", ({ chord, mac, other }) => {
    expect(chordOnPlatform(chord, true)).toBe(mac);
    expect(chordOnPlatform(chord, false)).toBe(other);
  });

  const row = (macOS: boolean, agent: boolean, label: string) =>
    shownSections(macOS, agent)
      .flatMap((section) => section.rows)
      .find((entry) => entry.label === label)?.chords;

  it.each([
    { label: "Move between repository tabs", mac: "⌘⇧[ / ⌘⇧]", other: "Ctrl+Shift+[ / Ctrl+Shift+]" },
    { label: "Refresh local branches, tags, and references", mac: "⌘R / Ctrl R", other: "Ctrl+R" },
    { label: "Stash from message field", mac: "⌘Ctrl Enter / Ctrl Alt Enter", other: "Ctrl+Alt+Enter" },
    { label: "Amend from message field", mac: "⌘⇧Enter / Ctrl ⇧Enter", other: "Ctrl+Shift+Enter" },
    { label: "Move through files", mac: "↑ / ↓ / k / j", other: "↑ / ↓ / k / j" },
  ])("the row $label", ({ label, mac, other }) => {
    expect(row(true, false, label)).toBe(mac);
    expect(row(false, false, label)).toBe(other);
  });

  it.each([false, true])("lists each graph key once, with its meaning while recomposing: %s", (recomposing) => {
    const graph = shownSections(false, false, recomposing).find((section) => section.title === "Graph")?.rows ?? [];
    const chords = graph.flatMap((entry) => entry.chords.split(" / "));
    const ctrlR = graph.filter((entry) => entry.chords.split(" / ").includes("Ctrl+R")).map((entry) => entry.label);
    expect(ctrlR).toEqual([recomposing ? "Undo the latest interactive rebase action" : "Refresh local branches, tags, and references"]);
    expect(chords.filter((chord, index) => chords.indexOf(chord) !== index)).toEqual([]);
  });

  it.each([
    { agent: false, titles: ["Global", "Graph", "Review"] },
    { agent: true, titles: ["Global", "Graph", "Review", "Agent"] },
  ])("sections with an agent available: $agent", ({ agent, titles }) => {
    const sections = shownSections(false, agent);
    expect(sections.map((section) => section.title)).toEqual(titles);
    expect(sections.every((section) => section.rows.length > 0)).toBe(true);
  });
});
