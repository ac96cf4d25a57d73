import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage } from "../../preferences/memoryStorage";
import { ClaudeRuntimes } from "./claudeRuntimes";
import type { WorkspacePort } from "../session/sessionPorts";
import { FakeClaudeWorld, settle, TAB } from "./fakeClaudeRuntime.testSupport";
import { normaliseRateLimits } from "./rateLimits";
import { RATE_LIMITS_KEY, readRateLimits, storeRateLimits } from "./rateLimitStore";
import { readRequestSettings, storeRequestSettings } from "./requestSettingsStore";

const quiet: WorkspacePort = { reportConversationId: () => undefined, reportConversationMissing: () => undefined, setTabStatus: () => undefined, publishPrompt: () => undefined, repositoryChanged: () => undefined };

describe("the window's Claude runtimes", () => {
  it("keeps one runtime per tab while it exists and ends its session when the tab is gone", async () => {
    const world = new FakeClaudeWorld();
    const runtimes = new ClaudeRuntimes((workspace) => ({ ...world.ports(), workspace }));
    const first = runtimes.obtain(TAB, quiet);
    first.start();
    await settle();
    expect(runtimes.obtain({ ...TAB, active: false }, quiet)).toBe(first);
    runtimes.retainOnly(new Set([7, 8]));
    expect(world.named("stopClaudeSession")).toEqual([]);
    runtimes.retainOnly(new Set([8]));
    expect(world.named("stopClaudeSession")).toEqual([{ sessionId: "claude-7" }]);
    expect(runtimes.has(7)).toBe(false);
  });

  it("hands the runtime's reports to the workspace the view last gave", async () => {
    const world = new FakeClaudeWorld();
    const runtimes = new ClaudeRuntimes((workspace) => ({ ...world.ports(), workspace }));
    const statuses: string[] = [];
    const controller = runtimes.obtain(TAB, quiet);
    controller.start();
    await settle();
    runtimes.obtain(TAB, { ...quiet, setTabStatus: (_tab, status) => statuses.push(String(status)) });
    controller.submit("go");
    await settle();
    expect(statuses).toEqual(["running"]);
  });
});

describe("stored agent values", () => {
  beforeEach(() => {
    installMemoryStorage();
  });

  it("keeps each agent's limits apart and lays a report over the stored windows", () => {
    storeRateLimits("claude", normaliseRateLimits({ five_hour: { usedPercent: 10 }, seven_day: { usedPercent: 20 } })!);
    storeRateLimits("codex", normaliseRateLimits({ primary: { usedPercent: 70 } })!);
    storeRateLimits("claude", normaliseRateLimits({ five_hour: { usedPercent: 95, resetsAt: 100 } })!);
    expect(readRateLimits("claude")?.windows).toEqual([
      { id: "seven_day", usedPercent: 20, resetsAt: null },
      { id: "five_hour", usedPercent: 95, resetsAt: 100 },
    ]);
    expect(readRateLimits("codex")?.primary).toEqual({ usedPercent: 70, resetsAt: null });
    localStorage.setItem(RATE_LIMITS_KEY, "{not json");
    expect(readRateLimits("claude")).toBeNull();
  });

  it("keeps the last 100 request settings of a conversation", () => {
    const many = Array.from({ length: 105 }, (_, index) => ({ text: `m${index}`, model: null, effort: "low" }));
    storeRequestSettings("/repo", "claude", "c1", many);
    const kept = readRequestSettings("/repo", "claude", "c1");
    expect(kept).toHaveLength(100);
    expect(kept[0].text).toBe("m5");
    expect(readRequestSettings("/other", "claude", "c1")).toEqual([]);
  });
});
