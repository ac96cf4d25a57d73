import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FoundUpdate, UpdateCheckHeader } from "../ipc/shell";
import { installMemoryStorage, type MemoryStorage } from "../preferences/memoryStorage";
import { PREFERENCE_KEYS as K } from "../preferences/preferences";
import type { TelemetryEvent } from "../about/telemetry";
import { AppUpdater, UPDATE_CHECK_INTERVAL_MS, UPDATE_REPORT_WAIT_MS, type AppUpdaterDeps } from "./appUpdater";

const HOUR = 60 * 60 * 1000;
const START = Date.UTC(2026, 5, 1, 9, 0, 0);
const release = (version: string, rid = 1, body: string | null = "- Faster"): FoundUpdate => ({
  rid,
  currentVersion: "1.1.3",
  version,
  date: "2026-06-01T00:00:00Z",
  body,
});

interface Harness {
  updater: AppUpdater;
  checks: { at: number; headers: UpdateCheckHeader[] }[];
  installs: number[];
  restarts: number;
  records: string[];
  reports: TelemetryEvent[];
}

function harness(options: Partial<AppUpdaterDeps> & { answer?: () => Promise<FoundUpdate | null>; created?: boolean } = {}): Harness {
  const h: Harness = { updater: undefined as unknown as AppUpdater, checks: [], installs: [], restarts: 0, records: [], reports: [] };
  const deps: AppUpdaterDeps = {
    check: (headers) => {
      h.checks.push({ at: Date.now() - START, headers });
      return options.answer ? options.answer() : Promise.resolve(null);
    },
    install: (rid) => {
      h.installs.push(rid);
      return Promise.resolve(null);
    },
    restart: () => {
      h.restarts += 1;
      return Promise.resolve();
    },
    record: (source, outcome) => h.records.push(`${source}:${outcome}`),
    report: (event) => {
      h.reports.push(event);
      return Promise.resolve();
    },
    identity: () => ({ installId: "install-1", created: options.created ?? false }),
    installedNotes: () => null,
    ...options,
  };
  h.updater = new AppUpdater(deps);
  return h;
}

const sourceOf = (headers: UpdateCheckHeader[]) => headers.find(([name]) => name === "x-vellumark-update-check-source")?.[1];

let storage: MemoryStorage;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  storage = installMemoryStorage();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("the check schedule", () => {
  it.each([
    { name: "first run ever: at 1.2 s, then 6 hours later", lastAgo: null, until: 7 * HOUR, expected: [[1_200, "startup"], [1_200 + 6 * HOUR, "periodic"]] },
    { name: "a restart 2 hours after the last check: the first check 4 hours in", lastAgo: 2 * HOUR, until: 5 * HOUR, expected: [[4 * HOUR, "periodic"]] },
    { name: "a last check 10 s ago: re-armed for 6 hours minus 10 s", lastAgo: 10_000, until: 6 * HOUR, expected: [[6 * HOUR - 10_000, "periodic"]] },
    { name: "less than 1.2 s to go: it waits 1.2 s", lastAgo: 6 * HOUR - 2_000, until: 10_000, expected: [[2_400, "periodic"]] },
    { name: "a last check 6 hours old: checked at start", lastAgo: 6 * HOUR, until: 10_000, expected: [[1_200, "startup"]] },
    { name: "a stored last check in the future counts as recent", lastAgo: -HOUR, until: 6 * HOUR, expected: [] },
  ])("$name", async ({ lastAgo, until, expected }) => {
    if (lastAgo !== null) storage.setItem(K.lastUpdateCheck, String(START - lastAgo));
    const h = harness();
    h.updater.start();
    await vi.advanceTimersByTimeAsync(until);
    expect(h.checks.map((check) => [check.at, sourceOf(check.headers)])).toEqual(expected);
  });

  it("does not check before the start delay", async () => {
    const h = harness();
    h.updater.start();
    await vi.advanceTimersByTimeAsync(1_199);
    expect(h.checks).toEqual([]);
  });

  it("stores the time of a check before the answer arrives, and a failed check counts", async () => {
    const h = harness({ answer: () => Promise.reject(new Error("offline")) });
    h.updater.start();
    await vi.advanceTimersByTimeAsync(1_200);
    expect(storage.getItem(K.lastUpdateCheck)).toBe(String(START + 1_200));
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1);
    expect(h.checks).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.checks).toHaveLength(2);
  });

  it("a manual check pushes the next automatic one back", async () => {
    storage.setItem(K.lastUpdateCheck, String(START - 5 * HOUR));
    const h = harness();
    h.updater.start();
    await vi.advanceTimersByTimeAsync(1_200);
    await vi.advanceTimersByTimeAsync(30 * 60 * 1000);
    await h.updater.checkForUpdates();
    await vi.advanceTimersByTimeAsync(HOUR);
    // The timer fires at the old due time, finds the manual check recent and re-arms.
    expect(h.checks.map((check) => sourceOf(check.headers))).toEqual(["manual"]);
    await vi.advanceTimersByTimeAsync(5 * HOUR);
    expect(h.checks.map((check) => sourceOf(check.headers))).toEqual(["manual", "periodic"]);
  });

  it("stopping the holder clears the armed timer", async () => {
    const h = harness();
    h.updater.start();
    h.updater.stop();
    await vi.advanceTimersByTimeAsync(7 * HOUR);
    expect(h.checks).toEqual([]);
  });

  it("a double mount (stop, start) still checks once with the start-up source", async () => {
    const h = harness();
    h.updater.start();
    h.updater.stop();
    h.updater.start();
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.checks.map((check) => sourceOf(check.headers))).toEqual(["startup"]);
    expect(h.reports).toEqual(["app_start"]);
  });
});

describe("a check", () => {
  it.each([
    { name: "finds a release", answer: () => Promise.resolve(release("1.2.0")), status: "available", label: "Vellumark 1.2.0", error: null, outcome: "available" },
    { name: "finds none", answer: () => Promise.resolve(null), status: "not-available", label: null, error: null, outcome: "not_available" },
    { name: "fails with an Error", answer: () => Promise.reject(new Error("Could not reach the update server.")), status: "error", label: null, error: "Could not reach the update server.", outcome: "error" },
    { name: "fails with a text", answer: () => Promise.reject("signature mismatch"), status: "error", label: null, error: "signature mismatch", outcome: "error" },
  ])("$name", async ({ answer, status, label, error, outcome }) => {
    const h = harness({ answer });
    await h.updater.checkForUpdates();
    expect(h.updater.getState()).toMatchObject({ status, updateLabel: label, error });
    expect(h.records).toEqual(["manual:started", `manual:${outcome}`]);
  });

  it("shows checking while the answer is out, and ignores a second request whatever its source", async () => {
    let answer!: (value: FoundUpdate | null) => void;
    const h = harness({ answer: () => new Promise((resolve) => (answer = resolve)) });
    const first = h.updater.checkForUpdates("manual");
    expect(h.updater.getState().status).toBe("checking");
    await h.updater.checkForUpdates("periodic");
    expect(h.checks).toHaveLength(1);
    answer(null);
    await first;
    const again = h.updater.checkForUpdates("manual");
    expect(h.checks).toHaveLength(2);
    answer(null);
    await again;
  });

  it("a failure earlier clears with the next check", async () => {
    let fail = true;
    const h = harness({ answer: () => (fail ? Promise.reject(new Error("offline")) : Promise.resolve(null)) });
    await h.updater.checkForUpdates();
    fail = false;
    const next = h.updater.checkForUpdates();
    expect(h.updater.getState().error).toBeNull();
    await next;
    expect(h.updater.getState().status).toBe("not-available");
  });
});

describe("check headers follow the stored preferences", () => {
  it.each([
    { name: "reports on, stable channel", optOut: null, early: null, expected: [["x-vellumark-install-id", "install-1"], ["x-vellumark-update-check-source", "manual"]] },
    { name: "opted out: neither the id nor the source", optOut: "true", early: null, expected: [] },
    { name: "opted out on early releases: only the channel", optOut: "true", early: "1", expected: [["x-vellumark-update-channel", "experimental"]] },
    { name: "an opt-out other than \"true\" is not one", optOut: "yes", early: null, expected: [["x-vellumark-install-id", "install-1"], ["x-vellumark-update-check-source", "manual"]] },
  ])("$name", async ({ optOut, early, expected }) => {
    if (optOut !== null) storage.setItem(K.analyticsOptOut, optOut);
    if (early !== null) storage.setItem(K.experimentalUpdates, early);
    const h = harness();
    await h.updater.checkForUpdates();
    expect(h.checks[0].headers).toEqual(expected);
  });
});

describe("switching early releases", () => {
  it("clears a shown update, stores 0 as the last check and checks 1.2 s later on the early channel", async () => {
    storage.setItem(K.lastUpdateCheck, String(START - 10_000));
    const h = harness({ answer: () => Promise.resolve(release("1.2.0")) });
    h.updater.start();
    await h.updater.checkForUpdates();
    expect(h.updater.getState().status).toBe("available");
    h.updater.setExperimentalUpdates(true);
    expect(h.updater.getState()).toMatchObject({ status: "idle", update: null, error: null, experimentalUpdates: true });
    expect(storage.getItem(K.lastUpdateCheck)).toBe("0");
    expect(storage.getItem(K.experimentalUpdates)).toBe("1");
    await vi.advanceTimersByTimeAsync(1_199);
    expect(h.checks).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.checks).toHaveLength(2);
    expect(h.checks[1].headers).toEqual([
      ["x-vellumark-install-id", "install-1"],
      ["x-vellumark-update-check-source", "periodic"],
      ["x-vellumark-update-channel", "experimental"],
    ]);
  });

  it("switching them off removes the stored key", () => {
    storage.setItem(K.experimentalUpdates, "1");
    const h = harness();
    h.updater.setExperimentalUpdates(false);
    expect(storage.getItem(K.experimentalUpdates)).toBeNull();
  });
});

describe("start reports", () => {
  it.each([
    { name: "a created id sends first_start before app_start", created: true, optOut: null, expected: ["first_start", "app_start"] },
    { name: "a kept id sends app_start only", created: false, optOut: null, expected: ["app_start"] },
  ])("$name", ({ created, expected }) => {
    const h = harness({ created });
    h.updater.start();
    expect(h.reports).toEqual(expected);
  });

  it("changing the opt-out stores it, runs the start step again and restarts the timers", async () => {
    storage.setItem(K.lastUpdateCheck, String(START));
    const h = harness({ created: true });
    h.updater.start();
    h.updater.setAnalyticsOptOut(false);
    expect(h.reports).toEqual(["first_start", "app_start", "app_start"]);
    h.updater.setAnalyticsOptOut(true);
    expect(storage.getItem(K.analyticsOptOut)).toBe("true");
    expect(h.updater.getState().analyticsOptOut).toBe(true);
  });
});

describe("installing", () => {
  it.each([
    { name: "the re-check finds the same release", again: () => Promise.resolve(release("1.2.0", 1)), installed: 1, version: "1.2.0" },
    { name: "the re-check finds a newer release: it is installed and shown", again: () => Promise.resolve(release("1.3.0", 2)), installed: 2, version: "1.3.0" },
    { name: "the re-check fails: the earlier find is installed", again: () => Promise.reject(new Error("offline")), installed: 1, version: "1.2.0" },
  ])("$name", async ({ again, installed, version }) => {
    let calls = 0;
    const h = harness({ answer: () => (calls++ === 0 ? Promise.resolve(release("1.2.0", 1)) : again()) });
    await h.updater.checkForUpdates();
    storage.setItem(K.lastUpdateCheck, "12345");
    await h.updater.installUpdate();
    expect(h.installs).toEqual([installed]);
    expect(sourceOf(h.checks[1].headers)).toBe("install");
    // The re-check is neither recorded nor counted as a check.
    expect(h.records).toEqual(["manual:started", "manual:available"]);
    expect(storage.getItem(K.lastUpdateCheck)).toBe("12345");
    expect(JSON.parse(storage.getItem(K.installedUpdateNotes)!)).toEqual({ body: "- Faster", label: `Vellumark ${version}`, version });
    expect(h.reports).toEqual(["update"]);
    expect(h.restarts).toBe(1);
    expect(h.updater.getState().status).toBe("installing");
  });

  it("a re-check that finds none installs nothing: the release was withdrawn", async () => {
    let calls = 0;
    const h = harness({ answer: () => (calls++ === 0 ? Promise.resolve(release("1.2.0", 1)) : Promise.resolve(null)) });
    await h.updater.checkForUpdates();
    await h.updater.installUpdate();
    expect(h.installs).toEqual([]);
    expect(h.restarts).toBe(0);
    expect(storage.getItem(K.installedUpdateNotes)).toBeNull();
    expect(h.updater.getState()).toMatchObject({ status: "not-available", update: null, error: null });
  });

  it("does nothing without a found update", async () => {
    const h = harness();
    await h.updater.installUpdate();
    expect(h.checks).toEqual([]);
    expect(h.updater.getState().status).toBe("idle");
  });

  it("a failed install shows its text, keeps the found update, stores no notes and does not restart", async () => {
    const h = harness({
      answer: () => Promise.resolve(release("1.2.0")),
      install: () => Promise.reject(new Error("The signature of the update does not hold.")),
    });
    await h.updater.checkForUpdates();
    await h.updater.installUpdate();
    expect(h.updater.getState()).toMatchObject({ status: "error", error: "The signature of the update does not hold.", updateLabel: "Vellumark 1.2.0" });
    expect(storage.getItem(K.installedUpdateNotes)).toBeNull();
    expect(h.reports).toEqual([]);
    expect(h.restarts).toBe(0);
  });

  it("a failed restart shows its text", async () => {
    const h = harness({ answer: () => Promise.resolve(release("1.2.0")), restart: () => Promise.reject("restart refused") });
    await h.updater.checkForUpdates();
    await h.updater.installUpdate();
    expect(h.updater.getState()).toMatchObject({ status: "error", error: "restart refused" });
  });

  it("a report that never settles holds the restart back 3 s at most; a failing one not at all", async () => {
    const hanging = harness({ answer: () => Promise.resolve(release("1.2.0")), report: () => new Promise(() => undefined) });
    await hanging.updater.checkForUpdates();
    void hanging.updater.installUpdate();
    await vi.advanceTimersByTimeAsync(UPDATE_REPORT_WAIT_MS - 1);
    expect(hanging.restarts).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(hanging.restarts).toBe(1);

    const failing = harness({ answer: () => Promise.resolve(release("1.2.0")), report: () => Promise.reject(new Error("down")) });
    await failing.updater.checkForUpdates();
    await failing.updater.installUpdate();
    expect(failing.restarts).toBe(1);
  });

  it("an update without a version installs as \"A new version\" with a null version", async () => {
    const h = harness({ answer: () => Promise.resolve({ ...release(""), body: null }) });
    await h.updater.checkForUpdates();
    expect(h.updater.getState().updateLabel).toBe("A new version");
    await h.updater.installUpdate();
    expect(JSON.parse(storage.getItem(K.installedUpdateNotes)!)).toEqual({ body: null, label: "A new version", version: null });
  });
});

describe("installed notes", () => {
  it("are offered from the start and forgotten when dismissed", () => {
    const notes = { body: "# Highlights\n- Faster", label: "Vellumark 1.2.0", version: "1.2.0" };
    const h = harness({ installedNotes: () => notes });
    expect(h.updater.getState().installedUpdateNotes).toEqual(notes);
    h.updater.dismissInstalledUpdateNotes();
    expect(h.updater.getState().installedUpdateNotes).toBeNull();
  });
});
