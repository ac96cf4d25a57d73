import { beforeEach, describe, expect, it } from "vitest";
import { installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import type { AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { workspaceRequestHost } from "./workspaceHost";

function fakeWorkspace(over: Partial<AgentWorkspace> = {}) {
  const calls: string[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push([name, ...args].join(" "));
    };
  const workspace = {
    availableAgents: null,
    presentation: { available: true, defaultAgentKind: "codex", defaultAgentLabel: "Codex", options: [] },
    selectedRepositoryPath: "/repo",
    columnOpen: false,
    tabs: [],
    activeTabId: null,
    show: record("show"),
    addTab: record("add"),
    selectTab: record("select"),
    requestChoice: record("choose"),
    ...over,
  } as unknown as AgentWorkspace;
  return { workspace, calls };
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
});

describe("the column as the requests see it", () => {
  it.each([
    ["a tab is added without showing the column first", false, null, ["add claude"]],
    ["a closed column is shown before the tab is activated", false, 4, ["show", "select 4"]],
    ["an open column only activates the tab", true, 4, ["select 4"]],
  ] as const)("%s", (_name, columnOpen, tabId, expected) => {
    const { workspace, calls } = fakeWorkspace({ columnOpen });
    workspaceRequestHost(() => workspace).showTab("/repo", "claude", tabId);
    expect(calls).toEqual(expected);
  });

  it("knows the default agent of the selected repository only", () => {
    const host = workspaceRequestHost(() => fakeWorkspace().workspace);
    expect(host.defaultAgent("/repo")).toBe("codex");
    expect(host.defaultAgent("/other")).toBeNull();
  });

  it("uses the workspace's own memory when it has one", () => {
    const { workspace, calls } = fakeWorkspace({
      rememberDefaultAgent: (path, agent) => calls.push(`prefer ${path} ${agent}`),
      acknowledgeAgentAccess: (path) => calls.push(`access ${path}`),
      columnOpen: true,
    });
    const host = workspaceRequestHost(() => workspace);
    host.rememberPreference("/repo", "claude");
    host.openConversation("/repo", 3);
    expect(calls).toEqual(["prefer /repo claude", "access /repo", "select 3"]);
    expect(storage.length).toBe(0);
  });

  it("else writes the stored forms, keeping other repositories", () => {
    storage.setItem("vellumark:agent-preferences", '{"/b":"codex"}');
    const { workspace, calls } = fakeWorkspace();
    const host = workspaceRequestHost(() => workspace);
    host.rememberPreference("/repo", "claude");
    host.openConversation("/repo", 3);
    expect(JSON.parse(storage.getItem("vellumark:agent-preferences") ?? "")).toEqual({ "/b": "codex", "/repo": "claude" });
    expect(JSON.parse(storage.getItem("vellumark:agent-terminal-access") ?? "")).toEqual({ "/repo": true });
    expect(calls).toEqual(["show", "select 3"]);
  });
});
