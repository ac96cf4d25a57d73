import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostingClockInterval, hostingPollPlan, startHostingPoller } from "./hostingPolling";
import type { PendingAction } from "./pendingActions";
import { run, T0, view, workflow } from "./hostingFixtures.testSupport";

const idle = view([workflow([run()])]);
const active = view([workflow([run({ status: "in_progress", conclusion: null })])]);
const cancelling = (requestedAt: number): PendingAction => ({ kind: "cancellation", runId: 1, requestedAt });

describe("the hosting poll plan", () => {
  const cases: [string, ReturnType<typeof view> | null, PendingAction[], number, boolean][] = [
    ["a fresh pending action polls every 3 s, forced", idle, [cancelling(T0 - 119_999)], 3_000, true],
    ["a pending action older than two minutes no longer hurries", idle, [cancelling(T0 - 120_000)], 60_000, false],
    ["an active run polls every 10 s", active, [], 10_000, false],
    ["nothing moving polls every minute", idle, [], 60_000, false],
    ["no snapshot yet polls every minute", null, [], 60_000, false],
  ];
  it.each(cases)("%s", (_, snapshot, pending, interval, force) => {
    expect(hostingPollPlan(snapshot, pending, T0)).toEqual({ interval, force });
  });

  it("ticks the clock every second while runs or actions move", () => {
    expect([hostingClockInterval(active, []), hostingClockInterval(idle, [cancelling(T0)]), hostingClockInterval(idle, [])]).toEqual([1_000, 1_000, 15_000]);
  });
});

describe("the hosting poller on a fake clock", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(T0);
  });
  afterEach(() => vi.useRealTimers());

  function poller(initial: { pending: PendingAction[]; snapshot: ReturnType<typeof view> }) {
    const state = { ...initial, visible: true };
    const loads: [number, boolean][] = [];
    const handle = startHostingPoller({
      plan: () => hostingPollPlan(state.snapshot, state.pending, Date.now()),
      load: (force) => loads.push([Date.now() - T0, force]),
      visible: () => state.visible,
      now: Date.now,
    });
    return { state, loads, handle };
  }

  it("loads at 3, 10 and 60 s as the plan changes", () => {
    const { state, loads, handle } = poller({ pending: [cancelling(T0)], snapshot: active });
    vi.advanceTimersByTime(6_000);
    expect(loads).toEqual([[3_000, true], [6_000, true]]);
    state.pending = [];
    handle.replan();
    vi.advanceTimersByTime(10_000);
    expect(loads.slice(2)).toEqual([[16_000, false]]);
    state.snapshot = idle;
    handle.replan();
    vi.advanceTimersByTime(60_000);
    expect(loads.slice(3)).toEqual([[76_000, false]]);
    handle.stop();
  });

  it("a pending action added mid-minute brings the next load forward to 3 s after the last", () => {
    const { state, loads, handle } = poller({ pending: [], snapshot: idle });
    vi.advanceTimersByTime(20_000);
    state.pending = [cancelling(Date.now())];
    handle.replan();
    vi.advanceTimersByTime(0);
    expect(loads).toEqual([[20_000, true]]);
    handle.stop();
  });

  it("skips loads while hidden and loads on wake", () => {
    const { state, loads, handle } = poller({ pending: [], snapshot: active });
    state.visible = false;
    vi.advanceTimersByTime(30_000);
    expect(loads).toEqual([]);
    state.visible = true;
    vi.advanceTimersByTime(1_000);
    handle.wake();
    expect(loads).toEqual([[31_000, false]]);
    vi.advanceTimersByTime(10_000);
    expect(loads).toEqual([[31_000, false], [41_000, false]]);
    handle.stop();
    vi.advanceTimersByTime(60_000);
    expect(loads).toHaveLength(2);
  });
});
