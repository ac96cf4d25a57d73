import { describe, expect, it } from "vitest";
import type { CombinedAgentTab } from "../workspace/agentWorkspaceTypes";
import { pinsOfTabs } from "./earlierConversationsSource";

const entry = (id: number, pinned: boolean, agentSessionId?: string): CombinedAgentTab => ({
  tab: { id, label: `Codex ${id}`, agent: "codex", ...(agentSessionId ? { agentSessionId } : {}) },
  repositoryPath: "/src/alpha",
  originPath: "/src/origin",
  label: "new",
  pinned,
  status: null,
});

describe("the pins the earlier-conversations list puts first", () => {
  it("are the pinned tabs, by origin, agent and conversation", () => {
    expect(pinsOfTabs([entry(1, true, "abc"), entry(2, false, "def"), entry(3, true)])).toEqual([
      { repositoryPath: "/src/origin", sessionId: 1, agent: "codex", agentSessionId: "abc", tabId: 1 },
      { repositoryPath: "/src/origin", sessionId: 3, agent: "codex", tabId: 3 },
    ]);
  });
});
