import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetMutationQueue } from "../ipc/client";
import { installTestTransport, settle } from "../ipc/testTransport";
import { setTransport } from "../ipc/transport";
import type { GitOperationLogEntry } from "../repository/types";
import { installMemoryStorage, type MemoryStorage } from "../preferences/memoryStorage";
import { ConsoleStore } from "./consoleStore";

const running: GitOperationLogEntry = {
  id: 3,
  repositoryPath: "/w/r",
  command: "git fetch --all",
  succeeded: false,
  output: "Receiving objects",
  finishedAt: 0,
  automatic: true,
  completed: false,
};

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
  resetMutationQueue();
  vi.useFakeTimers();
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe("operation console", () => {
  it("reads once per repository while closed and every 750 ms while open", async () => {
    const transport = installTestTransport((command) => (command === "query_git_operation_log" ? [running] : null));
    const console = new ConsoleStore();
    const reads = () => transport.calls.filter((c) => c.command === "query_git_operation_log").length;
    console.setRepository("/w/r");
    await settle();
    expect(console.getState().entries).toEqual([running]);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(reads()).toBe(1);
    console.setOpen(true);
    expect(storage.getItem("vellumark:repository-console-open")).toBe("true");
    await vi.advanceTimersByTimeAsync(1_500);
    expect(reads()).toBe(4);
    const before = console.getState().entries;
    await vi.advanceTimersByTimeAsync(750);
    expect(console.getState().entries).toBe(before);
    console.setRepository(null);
    expect(console.getState().entries).toEqual([]);
    console.stop();
  });

  it("cancels a running entry, then reads the log again; clears the log", async () => {
    const transport = installTestTransport((command) => {
      if (command === "query_git_operation_log") return [running];
      if (command === "cancel_git_operation") return true;
      return null;
    });
    const console = new ConsoleStore();
    console.setRepository("/w/r");
    await settle();
    await console.cancel(running);
    expect(transport.calls.find((c) => c.command === "cancel_git_operation")?.args).toEqual({ path: "/w/r", id: 3 });
    await console.cancel({ ...running, completed: true });
    expect(transport.calls.filter((c) => c.command === "cancel_git_operation")).toHaveLength(1);
    await console.clear();
    expect(transport.calls.some((c) => c.command === "clear_git_operation_log")).toBe(true);
    expect(console.getState().entries).toEqual([]);
  });

  it("keeps the entries when a read or a clear fails", async () => {
    let fail = false;
    installTestTransport((command) => {
      if (fail) throw "log unavailable";
      return command === "query_git_operation_log" ? [running] : null;
    });
    const console = new ConsoleStore();
    console.setRepository("/w/r");
    await settle();
    fail = true;
    await console.refreshOperationLog("/w/r");
    await console.clear();
    expect(console.getState().entries).toEqual([running]);
  });

  it("raises the long-run notice for an entry seen running for 3 s and withdraws it after 10 s", async () => {
    installTestTransport((command) => (command === "query_git_operation_log" ? [running] : null));
    const console = new ConsoleStore();
    console.setRepository("/w/r");
    console.setOpen(true);
    await settle();
    await vi.advanceTimersByTimeAsync(2_250);
    expect(console.getState().notice).toBeNull();
    await vi.advanceTimersByTimeAsync(750);
    expect(console.getState().notice).toBe(3);
    await vi.advanceTimersByTimeAsync(9_000);
    expect(console.getState().notice).toBe(3);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(console.getState().notice).toBeNull();
    console.stop();
  });
});
