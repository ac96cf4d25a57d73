import { describe, expect, it } from "vitest";
import { mainlineLabel, mainlineQuestion, readMainline } from "./mainline";

describe("reading the mainline answer", () => {
  const invalid = (count: number) => ({ kind: "invalid", notice: `Choose a parent number between 1 and ${count}.` });
  it.each([
    { answer: null, count: 2, read: { kind: "cancelled" } },
    { answer: "1", count: 2, read: { kind: "chosen", mainline: 1 } },
    { answer: "2", count: 2, read: { kind: "chosen", mainline: 2 } },
    { answer: " 2 ", count: 2, read: { kind: "chosen", mainline: 2 } },
    { answer: "02", count: 2, read: { kind: "chosen", mainline: 2 } },
    { answer: "3", count: 2, read: invalid(2) },
    { answer: "3", count: 3, read: { kind: "chosen", mainline: 3 } },
    { answer: "4", count: 3, read: invalid(3) },
    { answer: "0", count: 2, read: invalid(2) },
    { answer: "-1", count: 2, read: invalid(2) },
    { answer: "+1", count: 2, read: invalid(2) },
    { answer: "1.5", count: 2, read: invalid(2) },
    { answer: "1.0", count: 2, read: invalid(2) },
    { answer: "1e0", count: 2, read: invalid(2) },
    { answer: "0x1", count: 2, read: invalid(2) },
    { answer: "two", count: 2, read: invalid(2) },
    { answer: "", count: 2, read: invalid(2) },
    { answer: "1 2", count: 2, read: invalid(2) },
    { answer: "99999999999999999999", count: 2, read: invalid(2) },
  ])("$answer of $count parents", ({ answer, count, read }) => {
    expect(readMainline(answer, count)).toEqual(read);
  });
});

describe("mainline texts", () => {
  const parents = ["1234567890abcdef".padEnd(40, "1"), "fedcba0987654321".padEnd(40, "2"), "00112233445566778899".padEnd(40, "3")];

  it.each([
    ["revert", "Revert merge commit abcdef0 using which mainline parent?\n\n1. 1234567890ab\n2. fedcba098765\n\nEnter the parent number to keep as the mainline:"],
    ["cherryPick", "Cherry-pick merge commit abcdef0 using which mainline parent?\n\n1. 1234567890ab\n2. fedcba098765\n\nEnter the parent number to keep as the mainline:"],
  ] as const)("the %s question lists every parent by its first 12 characters", (action, text) => {
    expect(mainlineQuestion(action, "abcdef0123".padEnd(40, "9"), parents.slice(0, 2))).toBe(text);
  });

  it.each([
    [null, ""],
    [1, " using parent 1 (1234567)"],
    [3, " using parent 3 (0011223)"],
  ] as const)("mainline %s gives the label %j", (mainline, label) => {
    expect(mainlineLabel(mainline, parents)).toBe(label);
  });
});
