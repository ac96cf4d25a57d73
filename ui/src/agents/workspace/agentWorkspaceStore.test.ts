import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installTestTransport, settle } from "../../ipc/testTransport";
import { setTransport } from "../../ipc/transport";
import { installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import type { AiSettings } from "../../preferences/preferences";
import { readAgentSessionActivity, resetActivityWriteMemory } from "../conversations/activityRecords";
import { AGENT_STORAGE_KEYS as K } from "./agentStoredState";
import { AgentWorkspaceStore } from "./agentWorkspaceStore";
import { agentWorkspaceStartup } from "./AgentWorkspaceProvider";
import type { DetectedActivity } from "./conversationEvents";
import { fakeAgentWorkspace } from "./fakeAgentWorkspace.testSupport";
import { A, B, BOTH, CLAUDE_ONLY, EMPTY, NONE, counter } from "./columnFixtures.testSupport";

const SETTINGS: AiSettings = { claude: { enabled: true, executablePath: "" }, codex: { enabled: true, executablePath: "/opt/codex" } };
const TABS = [
  { path: A, name: "alpha" },
  { path: B, name: "beta" },
];

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
  resetActivityWriteMemory();
});
afterEach(() => setTransport(undefined));

function started(available = BOTH, options: { ids?: () => number; activity?: DetectedActivity[] } = {}) {
  const activity = options.activity;
  const store = new AgentWorkspaceStore({ newId: options.ids ?? counter(), writeActivity: activity ? (record) => activity.push(record) : undefined });
  store.setRepositories(A, TABS);
  store.setAvailableAgents(available);
  return store;
}

const tabIds = (store: AgentWorkspaceStore) => store.getView().tabs.map((entry) => entry.tab.id);
const stored = (key: string) => JSON.parse(storage.getItem(key) ?? "null") as unknown;

describe("the agent choice", () => {
  it("both agents and no preference: the choice, Codex remembered, and after a restart straight to Codex", () => {
    const store = started();
    expect([store.getView().columnOpen, store.getView().choicePath]).toEqual([true, A]);
    expect(store.getView().presentation.defaultAgentKind).toBeNull();

    store.actions.chooseAgent?.("codex");
    expect(store.getView().choicePath).toBeNull();
    expect(store.getView().tabs.map((entry) => [entry.tab.agent, entry.label])).toEqual([["codex", "new"]]);
    expect(store.getView().presentation).toMatchObject({ defaultAgentKind: "codex", defaultAgentLabel: "Codex" });
    expect(stored(K.preferences)).toEqual({ [A]: "codex" });
    expect(stored(K.terminalAccess)).toEqual({ [A]: true });

    store.actions.closeTab(tabIds(store)[0]);
    store.actions.toggle();
    expect(store.getView().columnOpen).toBe(false);
    store.actions.toggle();
    expect([store.getView().columnOpen, store.getView().choicePath]).toEqual([true, null]);
    expect(store.getView().tabs.map((entry) => entry.tab.agent)).toEqual(["codex"]);

    const restarted = started(BOTH, { ids: counter(500) });
    expect(restarted.getView().choicePath).toBeNull();
    expect(restarted.getView().tabs.map((entry) => entry.tab.agent)).toEqual(["codex"]);
  });

  it("\"Not now\" closes the column; with no agent at all nothing shows", () => {
    const store = started();
    store.actions.dismissChoice();
    expect([store.getView().columnOpen, store.getView().choicePath]).toEqual([false, null]);
    const none = started(NONE);
    expect([none.getView().columnOpen, none.getView().tabs]).toEqual([false, []]);
    expect(none.getView().presentation.available).toBe(false);
  });
});

describe("what a message request remembers", () => {
  it("the chosen agent and the acknowledged access go through the store, so later writes keep them", () => {
    const store = started();
    store.actions.rememberDefaultAgent?.(B, "claude");
    store.actions.acknowledgeAgentAccess?.(B);
    store.actions.chooseAgent?.("codex");
    expect(stored(K.preferences)).toEqual({ [A]: "codex", [B]: "claude" });
    expect(stored(K.terminalAccess)).toEqual({ [A]: true, [B]: true });
  });
});

describe("closing tabs", () => {
  it("forgets the remembered conversation only when it is the closed tab's", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [first] = tabIds(store);
    store.actions.reportConversationId(first, "c1");
    store.actions.addTab("claude");
    const second = tabIds(store)[1];
    store.actions.reportConversationId(second, "c2");
    expect(stored(K.sessions)).toEqual({ [A]: { claude: { id: "c2", ownedByVellumark: true } } });

    store.actions.closeTab(first);
    expect(stored(K.sessions)).toEqual({ [A]: { claude: { id: "c2", ownedByVellumark: true } } });
    store.actions.closeTab(second);
    expect(stored(K.sessions)).toEqual({});
    expect(stored(K.sessionHistory)).toEqual({ [A]: { claude: ["c2", "c1"] } });
  });

  it("activates the tab before the closed one; the shortcut activates the last and spares pinned tabs", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    store.actions.addTab("claude");
    store.actions.addTab("codex");
    const [one, two, three] = tabIds(store);
    store.actions.selectTab(two);
    store.actions.closeTab(two);
    expect(store.getView().activeTabId).toBe(one);
    store.actions.setPinned(one, true);
    store.actions.selectTab(one);
    expect(store.actions.closeActiveTab?.()).toBe(false);
    expect(store.actions.rotateTab?.(1)).toBe(true);
    expect(store.getView().activeTabId).toBe(three);
    expect(store.actions.closeActiveTab?.()).toBe(true);
    expect([tabIds(store), store.getView().activeTabId]).toEqual([[one], one]);
    expect(store.actions.rotateTab?.(1)).toBe(false);
  });
});

describe("pins across repository switches", () => {
  function pinnedInA() {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [pinned] = tabIds(store);
    store.actions.setPinned(pinned, true);
    store.setRepositories(B, TABS);
    return { store, pinned };
  }

  it("a pinned tab of A stays in the column while B is active", () => {
    const { store, pinned } = pinnedInA();
    expect(store.getView().columnOpen).toBe(true);
    expect(store.getView().tabs.map((entry) => [entry.tab.id, entry.repositoryPath, entry.pinned, entry.label])).toEqual([
      [pinned, A, true, "new"],
    ]);
    expect(stored(K.pinnedSessions)).toEqual([{ repositoryPath: A, agent: "claude", tabId: pinned }]);
  });

  it("unpinned while B is active it stays until the selection changes again", () => {
    const { store, pinned } = pinnedInA();
    store.actions.setPinned(pinned, false);
    expect(tabIds(store)).toContain(pinned);
    expect(store.getView().tabs[0].pinned).toBe(false);
    store.setRepositories(A, TABS);
    store.setRepositories(B, TABS);
    expect(tabIds(store)).not.toContain(pinned);
  });

  it("a newly opened repository tab brings its pinned session to the front", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [pinned] = tabIds(store);
    store.actions.setPinned(pinned, true);
    store.actions.addTab("codex");
    store.setRepositories(B, [TABS[1]]);
    store.actions.addTab("claude");
    store.actions.close();
    store.setRepositories(A, TABS);
    expect([store.getView().columnOpen, store.getView().activeTabId]).toEqual([true, pinned]);
  });

  it("a restart brings the pinned tab back under its stored id", () => {
    const { pinned } = pinnedInA();
    const restarted = new AgentWorkspaceStore({ newId: counter(900) });
    restarted.setRepositories(B, TABS);
    restarted.setAvailableAgents(CLAUDE_ONLY);
    expect(tabIds(restarted)).toEqual([pinned]);
  });
});

describe("renaming and conversations", () => {
  it("stores the alias under the conversation, and renaming to the default label removes it", () => {
    const activity: DetectedActivity[] = [];
    const store = started(CLAUDE_ONLY, { activity });
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    store.actions.reportConversationId(id, "c1");
    expect(store.getView().tabs[0].label).toBe("alpha");
    store.actions.renameTab(id, "  Fix login ");
    expect(store.getView().tabs[0].label).toBe("Fix login");
    expect(stored(K.sessionAliases)).toEqual({ [`${A}\u0000claude\u0000c1`]: "Fix login" });
    store.actions.renameTab(id, "alpha");
    expect(store.getView().tabs[0].tab.alias).toBeUndefined();
    expect(stored(K.sessionAliases)).toEqual({});
    expect(activity).toEqual([{ agent: "claude", sessionId: "c1", repositoryPath: A, title: "", emptyOrigin: false }]);
  });

  it("a conversation not found gives the tab a fresh id and forgets it", () => {
    const store = started(CLAUDE_ONLY, { ids: counter(10) });
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    store.actions.reportConversationId(id, "c1");
    store.actions.reportConversationMissing(id);
    expect(store.getView().tabs.map((entry) => [entry.tab.id, entry.tab.agentSessionId])).toEqual([[12, undefined]]);
    expect(store.getView().activeTabId).toBe(12);
    expect(stored(K.sessions)).toEqual({});
  });

  it("resuming an earlier conversation replaces the tab and activates it", () => {
    const store = started(CLAUDE_ONLY, { ids: counter(10) });
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    store.actions.resumeConversation(id, { id: "old", title: "t", lastMessage: "", origin: B, updatedAt: 1, owned: false });
    expect(store.getView().tabs.map((entry) => [entry.tab.id, entry.tab.agentSessionId, entry.tab.agentSessionOrigin, entry.label])).toEqual([
      [12, "old", B, "beta"],
    ]);
    expect(store.getView().activeTabId).toBe(12);
    expect(stored(K.sessions)).toEqual({ [B]: { claude: { id: "old", ownedByVellumark: false } } });
  });

  it("a turn completed in the tab shown ends its running mark without a completed one", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [shown] = tabIds(store);
    store.actions.setTabStatus(shown, "running");
    expect(store.getView().tabs[0].status).toBe("running");
    store.actions.setTabStatus(shown, "completed");
    expect(store.getView().tabs[0].status).toBeNull();
  });

  it("a completed mark is cleared when its tab becomes active", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    store.actions.addTab("claude");
    const [first] = tabIds(store);
    store.actions.setTabStatus(first, "completed");
    expect(store.getView().tabs[0].status).toBe("completed");
    store.actions.selectTab(first);
    expect(store.getView().tabs[0].status).toBeNull();
  });
});

describe("the start-up calls", () => {
  it("clears clipboard images once, prepares the empty origin and asks for the agents with the settings", async () => {
    const transport = installTestTransport((command) => {
      if (command === "prepare_empty_agent_origin") return "/data/com.vellumark.desktop/empty-agent-origin";
      if (command === "query_available_agents") return CLAUDE_ONLY;
      return null;
    });
    const store = new AgentWorkspaceStore({ newId: counter() });
    agentWorkspaceStartup.cleanup();
    agentWorkspaceStartup.cleanup();
    await agentWorkspaceStartup.prepareEmptyOrigin(store);
    await agentWorkspaceStartup.queryAgents(store, SETTINGS, () => true);
    await settle();
    expect(transport.calls).toEqual([
      { command: "cleanup_agent_clipboard_images", args: {} },
      { command: "prepare_empty_agent_origin", args: {} },
      { command: "query_available_agents", args: { settings: SETTINGS } },
    ]);
    expect(store.getView().emptyOriginPath).toBe("/data/com.vellumark.desktop/empty-agent-origin");
    expect(store.getView().availableAgents).toEqual(CLAUDE_ONLY);
  });

  it("keeps what was known when the queries fail, and names the empty-origin failure", async () => {
    installTestTransport((command) => {
      if (command === "prepare_empty_agent_origin") throw "Could not create the folder";
      throw "agents unavailable";
    });
    const store = started(CLAUDE_ONLY);
    await agentWorkspaceStartup.queryAgents(store, SETTINGS, () => true);
    expect(store.getView().availableAgents).toEqual(CLAUDE_ONLY);
    expect(await agentWorkspaceStartup.prepareEmptyOrigin(store)).toBeNull();
    expect(store.getView().emptyOriginError).toBe("Could not create the folder");
  });

  it("records a detected conversation's activity and lists it among earlier conversations with the ids this application started", async () => {
    const transport = installTestTransport(() => []);
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    store.actions.renameTab(id, "Login");
    store.actions.reportConversationId(id, "c1");
    expect(readAgentSessionActivity().map((record) => [record.agent, record.sessionId, record.repositoryPath, record.title])).toEqual([
      ["claude", "c1", A, "Login"],
    ]);
    const found = await store.actions.queryRecentAgentSessions({ agent: "claude", cwd: A, searchQuery: "", repoOnly: true, limit: 20 });
    expect(transport.calls[0]).toEqual({
      command: "query_recent_agent_sessions",
      args: { agent: "claude", cwd: A, ownedSessionIds: ["c1"], searchQuery: null, repoOnly: true, limit: 20 },
    });
    expect(found.map((entry) => [entry.id, entry.title])).toEqual([["c1", "Login"]]);
  });
});

describe("the list of every tab", () => {
  it("reaches tabs of other repositories: selecting one retains it in front, closing one removes it", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    store.actions.addTab("codex");
    const [first, second] = tabIds(store);
    store.setRepositories(B, TABS);
    store.actions.chooseAgent?.("claude");
    const [own] = tabIds(store);
    expect(store.getView().allTabs?.map((entry) => [entry.tab.id, entry.repositoryPath])).toEqual([
      [own, B],
      [first, A],
      [second, A],
    ]);

    store.actions.selectTab(first);
    expect([tabIds(store), store.getView().activeTabId]).toEqual([[first, own], first]);
    store.actions.closeTab(second);
    expect(store.getView().allTabs?.map((entry) => entry.tab.id)).toEqual([first, own]);
    store.setRepositories(A, TABS);
    expect(tabIds(store)).toEqual([first]);
  });
});

describe("origins", () => {
  it("converts a new tab to the empty origin, preparing it first, and pins it there", async () => {
    const transport = installTestTransport((command) => (command === "prepare_empty_agent_origin" ? EMPTY : null));
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    await store.actions.convertTabOrigin?.(id, { emptyOrigin: true });
    expect(transport.calls.map((call) => call.command)).toEqual(["prepare_empty_agent_origin"]);
    expect(store.getView().tabs.map((entry) => [entry.tab.id, entry.repositoryPath, entry.pinned, entry.tab.emptyOrigin])).toEqual([[id, EMPTY, true, true]]);
    expect(store.getView().activeTabId).toBe(id);
    expect(stored(K.emptyOriginTabs)).toEqual([{ repositoryPath: EMPTY, agent: "claude", emptyOrigin: true, tabId: id }]);
  });

  it("keeps the tab where it is when the empty origin cannot be prepared", async () => {
    installTestTransport(() => {
      throw "No space left on device";
    });
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    await store.actions.convertTabOrigin?.(id, { emptyOrigin: true });
    expect(store.getView().tabs.map((entry) => [entry.tab.id, entry.repositoryPath])).toEqual([[id, A]]);
    expect(store.getView().emptyOriginError).toBe("No space left on device");
  });

  it("moves a conversation to another repository as its origin override", () => {
    const store = started(CLAUDE_ONLY);
    store.actions.chooseAgent?.("claude");
    const [id] = tabIds(store);
    store.actions.reportConversationId(id, "c1");
    store.actions.moveConversationOrigin?.(id, B);
    expect(store.getView().tabs[0]).toMatchObject({ repositoryPath: A, label: "beta" });
    expect(stored(K.sessionOrigins)).toEqual({ "claude\u0000c1": B });
  });
});

describe("the fake workspace for views", () => {
  it("records actions with their arguments and answers the queries", async () => {
    const fake = fakeAgentWorkspace({ availableAgents: BOTH, columnOpen: true });
    fake.selectTab(4);
    fake.renameTab(4, "Docs");
    expect(await fake.queryRecentAgentSessions({ agent: "claude", cwd: A, searchQuery: "", repoOnly: false, limit: 20 })).toEqual([]);
    expect(fake.calls.map((call) => [call.action, call.args.length])).toEqual([
      ["selectTab", 1],
      ["renameTab", 2],
      ["queryRecentAgentSessions", 1],
    ]);
    expect(fake.presentation.options).toHaveLength(2);
  });
});
