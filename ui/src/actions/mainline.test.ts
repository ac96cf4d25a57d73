import { describe, expect, it } from "vitest";
import { mainlineChoices, mainlineDialog, mainlineLabel, mainlineQuestion, type KnownCommit } from "./mainline";

const MERGE = "abcdef0123".padEnd(40, "9");
const MAIN = "1234567890abcdef".padEnd(40, "1");
const TOPIC = "fedcba0987654321".padEnd(40, "2");

const history = (known: Record<string, KnownCommit>) => (id: string) => known[id] ?? null;

describe("the mainline choices", () => {
  it.each([
    {
      name: "each parent by its subject and the branch at it",
      known: { [MAIN]: { subject: "Main change", branches: ["main"] }, [TOPIC]: { subject: "Topic change", branches: ["topic"] } },
      labels: ["Main change · main", "Topic change · topic"],
    },
    {
      name: "without a branch at the parents, the merge's own branch and the branch its subject names",
      known: {
        [MERGE]: { subject: "Merge branch 'topic'", branches: ["main"] },
        [MAIN]: { subject: "Main change", branches: [] },
        [TOPIC]: { subject: "Topic change", branches: [] },
      },
      labels: ["Main change · main", "Topic change · topic"],
    },
    {
      name: "a merge into another branch names that branch for the first parent",
      known: { [MERGE]: { subject: "Merge branch 'topic' into release", branches: [] }, [MAIN]: { subject: "Main change", branches: [] } },
      labels: ["Main change · release", "Parent 2 · topic"],
    },
    {
      name: "a merge named by the branch alone, on the branch a revert is made on",
      known: { [MERGE]: { subject: "Merge topic", branches: [] }, [MAIN]: { subject: "Main change", branches: [] }, [TOPIC]: { subject: "Topic change", branches: [] } },
      mainline: "main",
      labels: ["Main change · main", "Topic change · topic"],
    },
    { name: "parents the history has not loaded by their number", known: {}, labels: ["Parent 1", "Parent 2"] },
  ])("names $name", ({ known, labels, mainline }: { known: Record<string, KnownCommit>; labels: string[]; mainline?: string }) => {
    const choices = mainlineChoices(MERGE, [MAIN, TOPIC], history(known), mainline ?? null);
    expect(choices.map((choice) => choice.label)).toEqual(labels);
    expect(choices.map((choice) => [choice.value, choice.detail])).toEqual([
      ["1", "1. 1234567890ab"],
      ["2", "2. fedcba098765"],
    ]);
  });

  it.each([
    [null, "1"],
    [2, "2"],
  ] as const)("starts on the plan's mainline %s (else the first parent)", (mainline, initial) => {
    expect(mainlineDialog("revert", MERGE, [MAIN, TOPIC], mainline, history({})).initial).toBe(initial);
  });
});

describe("mainline texts", () => {
  const parents = [MAIN, TOPIC, "00112233445566778899".padEnd(40, "3")];

  it.each([
    ["revert", "Revert merge commit abcdef0 using which mainline parent?", "Revert merge"],
    ["cherryPick", "Cherry-pick merge commit abcdef0 using which mainline parent?", "Cherry-pick merge"],
  ] as const)("the %s question and its button", (action, text, button) => {
    expect(mainlineQuestion(action, MERGE)).toBe(text);
    expect(mainlineDialog(action, MERGE, parents, null, history({})).okLabel).toBe(button);
  });

  it.each([
    [null, ""],
    [1, " using parent 1 (1234567)"],
    [3, " using parent 3 (0011223)"],
  ] as const)("mainline %s gives the label %j", (mainline, label) => {
    expect(mainlineLabel(mainline, parents)).toBe(label);
  });
});
