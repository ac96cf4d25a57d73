import { describe, expect, it } from "vitest";
import { activeSessionRows } from "./activeSessions";

const session = (provider: string, runtimeSessionId: string, agentSessionId: string | null, cwd: string, pid: number) => ({ provider, runtimeSessionId, agentSessionId, cwd, pid });

describe("the running sessions on the start surface", () => {
  it("lists this provider's sessions, the tab's own first, with their folder, id and process", () => {
    const rows = activeSessionRows(
      [session("claude", "claude-4", "abc", "/w/other", 41), session("codex", "codex-2", "t1", "/w/repo", 42), session("claude", "claude-7", null, "/w/repo", 43)],
      "claude",
      "claude-7",
      (cwd) => cwd.split("/").pop() ?? cwd,
    );
    expect(rows.map(({ name, origin, session: id, pid }) => [name, origin, id, pid])).toEqual([
      ["This session", "repo", "Starting session…", "PID 43"],
      ["claude-4", "other", "Session ID: abc", "PID 41"],
    ]);
  });
});
