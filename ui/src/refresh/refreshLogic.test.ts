import { describe, expect, it } from "vitest";
import type { RepositorySnapshot, WorkingTreeStatusEntry } from "../repository/types";
import { autoFetchMinuteMs, MINUTE_MS } from "./automationClock";
import { backoffDelay, FETCH_BACKOFF_MAX_KEYS, FetchBackoffTable, fetchKey } from "./fetchBackoff";
import { backendFailure } from "../ipc/backendFailure.testSupport";
import { detectGuidancePlatform, sshGuidance } from "../ipc/errors";
import { AUTH_PAUSE_NOTE, classifyFetchFailure, clobberedTags, hasOtherFailure, type FetchFailureOutcome } from "./fetchFailure";
import { mayStartBackgroundRefresh, pauseAfterRefresh } from "./refreshTiming";
import { changeCount, isDirty, sameEntries } from "./workingTreeModel";
import { statusEntry } from "../repository/statusEntryFixture.testSupport";

const MIN = 60_000;

describe("background refresh timing", () => {
  it.each([
    [100, 2_000],
    [500, 2_000],
    [1_000, 4_000],
    [20_000, 60_000],
  ])("a refresh of %d ms pauses %d ms", (duration, pause) => {
    expect(pauseAfterRefresh(duration)).toBe(pause);
  });

  const open = { inFlight: 0, pageHidden: false, now: 10_000, nextBackgroundAt: 0, lastStartedAt: null };
  it.each([
    ["nothing blocks", open, true],
    ["a refresh in flight", { ...open, inFlight: 1 }, false],
    ["the page is hidden", { ...open, pageHidden: true }, false],
    ["before the next background time", { ...open, nextBackgroundAt: 10_001 }, false],
    ["under 2 s since the last start", { ...open, lastStartedAt: 8_001 }, false],
    ["exactly 2 s since the last start", { ...open, lastStartedAt: 8_000 }, true],
  ])("%s", (_, gate, allowed) => {
    expect(mayStartBackgroundRefresh(gate)).toBe(allowed);
  });
});

describe("automatic fetch back-off", () => {
  it.each([
    [1, 5],
    [2, 10],
    [3, 20],
    [4, 30],
    [5, 30],
  ])("failure %d waits %d minutes", (failures, minutes) => {
    expect(backoffDelay(failures)).toBe(minutes * MIN);
  });

  it("waits 5, 10, 20, 30, 30 minutes after failures in a row and resets on success", () => {
    const table = new FetchBackoffTable();
    let now = 0;
    const waits: number[] = [];
    for (let i = 0; i < 5; i += 1) {
      expect(table.tryBegin("k", now)).toBe(true);
      expect(table.tryBegin("k", now)).toBe(false); // pending
      table.failed("k", now, false);
      const next = table.get("k")!.nextAttemptAt;
      expect(table.tryBegin("k", next - 1)).toBe(false);
      waits.push((next - now) / MIN);
      now = next;
    }
    expect(waits).toEqual([5, 10, 20, 30, 30]);
    expect(table.tryBegin("k", now)).toBe(true);
    table.succeeded("k");
    expect(table.get("k")).toBeUndefined();
  });

  it("pauses a key after an authentication failure until a manual fetch clears it", () => {
    const table = new FetchBackoffTable();
    table.tryBegin("k", 0);
    table.failed("k", 0, true);
    expect(table.tryBegin("k", 10 ** 12)).toBe(false);
    expect(table.tryBegin("other", 0)).toBe(true);
    table.clear("k");
    expect(table.tryBegin("k", 1)).toBe(true);
  });

  it("replaces the oldest idle key when full and refuses when every key is pending", () => {
    const table = new FetchBackoffTable();
    for (let i = 0; i < FETCH_BACKOFF_MAX_KEYS; i += 1) table.tryBegin(`k${i}`, 0);
    expect(table.tryBegin("new", 0)).toBe(false);
    table.failed("k3", 0, false);
    table.failed("k1", 0, false);
    expect(table.tryBegin("new", 0)).toBe(true);
    expect(table.get("k1")).toBeUndefined();
    expect(table.get("k3")).toBeDefined();
    expect(table.size).toBe(FETCH_BACKOFF_MAX_KEYS);
  });

  it("keys on the common directory and the remote list", () => {
    const base = { path: "/r", gitDirectory: "/r/.git", gitCommonDirectory: "/r/.git", remotes: [{ name: "origin", fetchUrl: "u", pushUrl: null }] } as RepositorySnapshot;
    expect(fetchKey(base)).toBe(fetchKey({ ...base, path: "/r-wt", gitDirectory: "/r/.git/worktrees/x" }));
    expect(fetchKey(base)).not.toBe(fetchKey({ ...base, remotes: [{ name: "origin", fetchUrl: "v", pushUrl: null }] }));
  });

});

describe("length of an automatic-fetch minute", () => {
  it.each([
    ["an undriven page ignores the setting", false, { autoFetchMinuteMs: 1_000 }, MINUTE_MS],
    ["a driven page without the setting", true, undefined, MINUTE_MS],
    ["a driven page takes the setting", true, { autoFetchMinuteMs: 1_000 }, 1_000],
    ["a setting that is not a number", true, { autoFetchMinuteMs: "1000" }, MINUTE_MS],
    ["a setting below 100 ms", true, { autoFetchMinuteMs: 5 }, MINUTE_MS],
    ["a setting that is not finite", true, { autoFetchMinuteMs: Infinity }, MINUTE_MS],
    ["a setting longer than a minute", true, { autoFetchMinuteMs: 120_000 }, MINUTE_MS],
  ])("%s", (_name, driven, settings, minute) => {
    expect(autoFetchMinuteMs(driven, settings)).toBe(minute);
  });

  it("scales the back-off waits", () => {
    expect(backoffDelay(3, 1_000)).toBe(20_000);
    const table = new FetchBackoffTable();
    table.tryBegin("k", 0);
    table.failed("k", 0, false, 1_000);
    expect(table.get("k")!.nextAttemptAt).toBe(5_000);
  });
});

describe("automatic fetch failures", () => {
  const clobber = [
    "From origin",
    " ! [rejected]        v1.0       -> v1.0  (would clobber existing tag)",
    " ! [rejected]        v2.0       -> v2.0  (would clobber existing tag)",
    "error: could not fetch origin",
  ].join("\n");

  it("reads the clobbered tag names and sees nothing else wrong", () => {
    expect(clobberedTags(clobber)).toEqual(["v1.0", "v2.0"]);
    expect(hasOtherFailure(clobber)).toBe(false);
    expect(hasOtherFailure(`${clobber}\n ! [rejected] main -> origin/main (non-fast-forward)`)).toBe(true);
    expect(hasOtherFailure(`${clobber}\nFATAL: unable to access`)).toBe(true);
  });

  const failed = backendFailure;
  it.each<[string, unknown, FetchFailureOutcome]>([
    ["a cancel", failed("Git failed: Git operation cancelled.\nstopped", "cancelled"), { kind: "cancelled", message: "Git operation cancelled." }],
    ["tags that would be clobbered", failed(`Git failed: ${clobber}`), { kind: "clobber", tags: ["v1.0", "v2.0"] }],
    ["no remote", failed("Git failed: add a remote before fetching", "refused"), { kind: "silent" }],
    ["a bare repository, refused", failed("Git failed: bare repositories do not support pull or push actions", "refused"), { kind: "silent" }],
    ["an operation in progress, refused", failed("Git failed: finish or abort the current Git operation before syncing", "refused"), { kind: "silent" }],
    [
      "words that only read as a refusal",
      failed("Git failed: add a remote before fetching"),
      { kind: "error", authentication: false, message: "Git failed: add a remote before fetching" },
    ],
    ["a command this build lacks", "command fetch_all_remotes is not available in this build of Vellumark", { kind: "silent" }],
    [
      "a remote that is gone",
      failed("Git failed: fatal: '/gone/origin.git' does not appear to be a git repository"),
      { kind: "error", authentication: false, message: "Git failed: fatal: '/gone/origin.git' does not appear to be a git repository" },
    ],
    [
      "refused credentials",
      failed("Git failed: fatal: Authentication failed for 'https://x.invalid/'", "authentication"),
      { kind: "error", authentication: true, message: `Git failed: fatal: Authentication failed for 'https://x.invalid/'\n\n${AUTH_PAUSE_NOTE}` },
    ],
    [
      "a refused SSH key",
      failed("Git failed: git@x.invalid: Permission denied (publickey).", "sshKey"),
      {
        kind: "error",
        authentication: true,
        message: `Git failed: git@x.invalid: Permission denied (publickey).\n\n${sshGuidance(detectGuidancePlatform())}\n\n${AUTH_PAUSE_NOTE}`,
      },
    ],
  ])("classifies %s", (_, failure, outcome) => {
    expect(classifyFetchFailure(failure)).toEqual(outcome);
  });
});

describe("working-tree model", () => {
  const e = (path: string, over: Partial<WorkingTreeStatusEntry> = {}): WorkingTreeStatusEntry => statusEntry(path, over);
  it("counts distinct paths that are not ignored", () => {
    const entries = [e("a"), e("a", { staged: true }), e("b", { untracked: true }), e("c", { ignored: true })];
    expect(changeCount(entries)).toBe(2);
    expect(isDirty(entries)).toBe(true);
    expect(isDirty([e("c", { ignored: true })])).toBe(false);
  });
  it("compares entries field by field", () => {
    expect(sameEntries([e("a")], [e("a")])).toBe(true);
    expect(sameEntries([e("a")], [e("a", { staged: true })])).toBe(false);
    expect(sameEntries([e("a")], [{ ...e("a"), plannedConflict: true } as WorkingTreeStatusEntry])).toBe(false);
  });
});

describe("change groups", () => {
  const e = (path: string, over: Partial<WorkingTreeStatusEntry>): WorkingTreeStatusEntry => statusEntry(path, { unstaged: false, ...over });
  const entries = [
    e("both", { staged: true, unstaged: true, indexStatus: "A", worktreeStatus: "M" }),
    e("clash", { conflicted: true, staged: true, unstaged: true }),
    e("new", { untracked: true, unstaged: true }),
    e("skip", { ignored: true }),
    e("gone", { unstaged: true, worktreeStatus: "D" }),
  ];

  it("groups entries in screen order with their letters", async () => {
    const { changeGroups, statusLetter } = await import("./workingTreeModel");
    const shown = changeGroups(entries).map((group) => [group.title, group.entries.map((entry) => `${statusLetter(entry, group.title)} ${entry.path}`)]);
    expect(shown).toEqual([
      ["Conflicts", ["U clash"]],
      ["Staged changes", ["A both"]],
      ["Unstaged changes", ["M both", "D gone"]],
      ["Untracked files", ["? new"]],
      ["Ignored files", ["! skip"]],
    ]);
    expect(changeGroups([])).toEqual([]);
  });
});
