import { describe, expect, it } from "vitest";
import type { GitOperationLogEntry } from "../repository/types";
import {
  clampConsoleHeight,
  entryState,
  isNearBottom,
  LongOperationNotices,
  sameLog,
  shownOutput,
  visibleEntries,
} from "./consoleModel";

const entry = (over: Partial<GitOperationLogEntry> = {}): GitOperationLogEntry => ({
  id: 1,
  repositoryPath: "/r",
  command: "git fetch --all",
  succeeded: false,
  output: "",
  finishedAt: 0,
  automatic: false,
  completed: false,
  ...over,
});

describe("console entries", () => {
  it.each([
    [{}, "running"],
    [{ completed: true, succeeded: true }, "done"],
    [{ completed: true, output: "fatal: no" }, "failed"],
    [{ completed: true, output: "Git operation cancelled. by user" }, "cancelled"],
    [{ completed: true, output: "Git failed: Git operation cancelled.\nremote: Counting" }, "cancelled"],
    [{ completed: true, succeeded: true, output: "Git operation cancelled." }, "done"],
    [{ output: "Git operation cancelled." }, "running"],
  ] as const)("%o reads as %s", (over, state) => {
    expect(entryState(entry(over))).toBe(state);
  });

  it("shows a cancelled entry's output without the failure prefix, and a failed one's as it is", () => {
    expect(shownOutput(entry({ completed: true, output: "Git failed: Git operation cancelled.\nremote: x" }))).toBe("Git operation cancelled.\nremote: x");
    expect(shownOutput(entry({ completed: true, output: "Git failed: fatal: no" }))).toBe("Git failed: fatal: no");
  });

  it("hides completed automatic fetches but keeps running ones", () => {
    const log = [entry({ id: 1 }), entry({ id: 2, automatic: true }), entry({ id: 3, automatic: true, completed: true, succeeded: true })];
    expect(visibleEntries(log, true).map((e) => e.id)).toEqual([1, 2]);
    expect(visibleEntries(log, false).map((e) => e.id)).toEqual([1, 2, 3]);
  });

  it.each([
    ["output", { output: "progress 50%" }],
    ["completion", { completed: true }],
    ["time", { finishedAt: 5 }],
  ])("a change of %s makes the log differ", (_, over) => {
    expect(sameLog([entry()], [entry()])).toBe(true);
    expect(sameLog([entry()], [entry(over)])).toBe(false);
    expect(sameLog([entry()], [])).toBe(false);
  });
});

describe("console height", () => {
  it.each([
    [50, 800, 96],
    [132.4, 800, 132],
    [900, 800, 742],
    [900, 150, 900],
    [900, null, 900],
    [120, 154, 96],
  ])("clamps %d in a %s px window to %d", (height, windowHeight, want) => {
    expect(clampConsoleHeight(height, windowHeight)).toBe(want);
  });


  it.each([
    [1000, 500, 477, true],
    [1000, 500, 476, false],
  ])("content %d scrolled %d with %d visible sticks: %s", (height, top, visible, near) => {
    expect(isNearBottom(height, top, visible)).toBe(near);
  });
});

describe("long operation notice", () => {
  it("announces an entry once after 3 s and withdraws it after 10 s", () => {
    const notices = new LongOperationNotices();
    const log = [entry({ id: 7 })];
    expect(notices.update(log, 0)).toBeNull();
    expect(notices.update(log, 2_999)).toBeNull();
    expect(notices.update(log, 3_000)).toBe(7);
    expect(notices.update(log, 12_999)).toBe(7);
    expect(notices.update(log, 13_000)).toBeNull();
    expect(notices.update(log, 20_000)).toBeNull();
  });

  it("withdraws when the entry completes and never announces it again", () => {
    const notices = new LongOperationNotices();
    notices.update([entry({ id: 1 })], 0);
    expect(notices.update([entry({ id: 1 })], 3_000)).toBe(1);
    expect(notices.update([entry({ id: 1, completed: true })], 4_000)).toBeNull();
    notices.update([entry({ id: 1 })], 5_000);
    expect(notices.update([entry({ id: 1 })], 9_000)).toBeNull();
  });

  it("dismissal ends the notice and the next long entry can take its place", () => {
    const notices = new LongOperationNotices();
    const log = [entry({ id: 1 }), entry({ id: 2 })];
    notices.update(log, 0);
    expect(notices.update(log, 3_000)).toBe(1);
    notices.dismiss();
    expect(notices.update(log, 3_100)).toBe(2);
  });

  it("an entry first seen late counts from when it was seen", () => {
    const notices = new LongOperationNotices();
    notices.update([], 0);
    notices.update([entry({ id: 4 })], 10_000);
    expect(notices.update([entry({ id: 4 })], 12_000)).toBeNull();
    expect(notices.update([entry({ id: 4 })], 13_000)).toBe(4);
  });
});
