import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../preferences/memoryStorage";
import { startFirstRunCheck } from "./firstRun";

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => vi.unstubAllGlobals());

function run(options: { inShell?: boolean; answer: () => Promise<unknown>; alive?: () => boolean }) {
  const pending: boolean[] = [];
  const opened: number[] = [];
  const querySetup = vi.fn(options.answer);
  const done = startFirstRunCheck({
    inShell: options.inShell ?? true,
    querySetup,
    setPending: (value) => pending.push(value),
    openSetup: () => opened.push(1),
    alive: options.alive ?? (() => true),
  });
  return { done, pending, opened, querySetup };
}

describe("first-run setup at start-up", () => {
  it.each([
    ["an eligible first run opens setup", { firstRunEligible: true }, 1, "true"],
    ["a run the backend calls not eligible", { firstRunEligible: false }, 0, null],
    ["an answer that is not an object", "yes", 0, null],
  ] as const)("%s", async (_name, answer, opens, stored) => {
    const result = run({ answer: () => Promise.resolve(answer) });
    await result.done;
    expect(result.opened).toHaveLength(opens);
    expect(result.pending).toEqual([true, false]);
    expect(storage.getItem("vellumark.setup-shown")).toBe(stored);
  });

  it("clears the flag when the query fails and opens nothing", async () => {
    const result = run({ answer: () => Promise.reject(new Error("unknown command")) });
    await result.done;
    expect(result.pending).toEqual([true, false]);
    expect(result.opened).toEqual([]);
  });

  it("still counts agent and tab state as a possible first run", async () => {
    storage.setItem("vellumark:agent-sessions", "{}");
    const result = run({ answer: () => Promise.resolve({ firstRunEligible: true }) });
    await result.done;
    expect(result.querySetup).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a stored preference", true, "vellumark.appearance"],
    ["outside the shell", false, null],
  ] as const)("never asks with %s", async (_name, inShell, key) => {
    if (key) storage.setItem(key, "dark");
    const result = run({ inShell, answer: () => Promise.resolve({ firstRunEligible: true }) });
    await result.done;
    expect(result.querySetup).not.toHaveBeenCalled();
    expect(result.pending).toEqual([]);
  });

  it("does nothing further once the page has gone", async () => {
    let alive = true;
    const result = run({
      answer: () => Promise.resolve({ firstRunEligible: true }),
      alive: () => alive,
    });
    alive = false;
    await result.done;
    expect(result.opened).toEqual([]);
    expect(result.pending).toEqual([true]);
  });
});
