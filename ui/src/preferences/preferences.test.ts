import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FailingStorage, MemoryStorage } from "./memoryStorage";
import * as P from "./preferences";

const K = P.PREFERENCE_KEYS;
let storage: MemoryStorage;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => vi.unstubAllGlobals());

// Each row: a key, what is stored there (null: nothing), the reader and what it must give.
interface ReadCase {
  key: string;
  stored: string | null;
  read: () => unknown;
  expected: unknown;
}

const row = (key: string, stored: string | null, read: () => unknown, expected: unknown): ReadCase => ({
  key,
  stored,
  read,
  expected,
});

const readCases: ReadCase[] = [
  row(K.appearance, null, P.readAppearance, "dark"),
  row(K.appearance, "light", P.readAppearance, "light"),
  row(K.appearance, "system", P.readAppearance, "system"),
  row(K.appearance, "Light", P.readAppearance, "dark"),
  row(K.uiSize, null, P.readUiSize, "s"),
  row(K.uiSize, "xl", P.readUiSize, "xl"),
  row(K.uiSize, "XL", P.readUiSize, "s"),
  row(K.autoFetchIntervalMinutes, null, P.readAutoFetchIntervalMinutes, 5),
  row(K.autoFetchIntervalMinutes, "", P.readAutoFetchIntervalMinutes, 5),
  row(K.autoFetchIntervalMinutes, "  ", P.readAutoFetchIntervalMinutes, 5),
  row(K.autoFetchIntervalMinutes, "abc", P.readAutoFetchIntervalMinutes, 5),
  row(K.autoFetchIntervalMinutes, "Infinity", P.readAutoFetchIntervalMinutes, 5),
  row(K.autoFetchIntervalMinutes, "0", P.readAutoFetchIntervalMinutes, 0),
  row(K.autoFetchIntervalMinutes, "2.6", P.readAutoFetchIntervalMinutes, 3),
  row(K.autoFetchIntervalMinutes, "90", P.readAutoFetchIntervalMinutes, 60),
  row(K.autoFetchIntervalMinutes, "-4", P.readAutoFetchIntervalMinutes, 0),
  row(K.syncFetchOptions, null, P.readSyncFetchOptions, { tags: "normal" }),
  row(K.syncFetchOptions, '{"tags":"all"}', P.readSyncFetchOptions, { tags: "all" }),
  row(K.syncFetchOptions, '{"tags":"none"}', P.readSyncFetchOptions, { tags: "none" }),
  row(K.syncFetchOptions, '{"tags":"ALL"}', P.readSyncFetchOptions, { tags: "normal" }),
  row(K.syncFetchOptions, "{not json", P.readSyncFetchOptions, { tags: "normal" }),
  row(K.pushOptions, null, P.readPushOptions, { includeRecentTags: false }),
  row(K.pushOptions, '{"includeRecentTags":true}', P.readPushOptions, { includeRecentTags: true }),
  row(K.pushOptions, '{"includeRecentTags":"true"}', P.readPushOptions, { includeRecentTags: false }),
  row(K.worktreeOptions, null, P.readWorktreeOptions, { isolateBranch: true }),
  row(K.worktreeOptions, '{"isolateBranch":false}', P.readWorktreeOptions, { isolateBranch: false }),
  row(K.worktreeOptions, '{"isolateBranch":0}', P.readWorktreeOptions, { isolateBranch: true }),
  row(K.worktreeOptions, "[]", P.readWorktreeOptions, { isolateBranch: true }),
  row(K.externalIdePath, null, P.readExternalIdePath, ""),
  row(K.externalIdePath, "  code  ", P.readExternalIdePath, "code"),
  row(K.terminalShellPath, null, P.readTerminalShellPath, ""),
  row(K.terminalShellPath, "/bin/zsh", P.readTerminalShellPath, "/bin/zsh"),
  row(K.aiSettings, null, P.readAiSettings, {
    claude: { enabled: true, executablePath: "" },
    codex: { enabled: true, executablePath: "" },
  }),
  row(K.aiSettings, '{"claude":{"enabled":false,"executablePath":"  /opt/claude "},"codex":{"enabled":"no","executablePath":7}}', P.readAiSettings, {
    claude: { enabled: false, executablePath: "/opt/claude" },
    codex: { enabled: true, executablePath: "" },
  }),
  row(K.reviewMarkdownRendered, null, P.readReviewMarkdownRendered, true),
  row(K.reviewMarkdownRendered, "true", P.readReviewMarkdownRendered, true),
  row(K.reviewMarkdownRendered, "false", P.readReviewMarkdownRendered, false),
  row(K.reviewMarkdownRendered, "yes", P.readReviewMarkdownRendered, false),
  row(K.hideMarkdownPdfWatermark, null, P.readHideMarkdownPdfWatermark, false),
  row(K.hideMarkdownPdfWatermark, "true", P.readHideMarkdownPdfWatermark, true),
  row(K.hideMarkdownPdfWatermark, "TRUE", P.readHideMarkdownPdfWatermark, false),
  row(K.agentContextVisibility, null, P.readAgentContextVisibility, { mode: "hidden" }),
  row(K.agentContextVisibility, '{"mode":"all"}', P.readAgentContextVisibility, { mode: "all" }),
  row(K.agentContextVisibility, '{"mode":"custom","types":["design",3,"history",null]}', P.readAgentContextVisibility, {
    mode: "custom",
    types: ["design", "history"],
  }),
  row(K.agentContextVisibility, '{"mode":"custom"}', P.readAgentContextVisibility, { mode: "custom", types: [] }),
  row(K.agentContextVisibility, '{"mode":"some"}', P.readAgentContextVisibility, { mode: "hidden" }),
  row(K.appDiagnosticsEnabled, null, P.readAppDiagnosticsEnabled, false),
  row(K.appDiagnosticsEnabled, "true", P.readAppDiagnosticsEnabled, true),
  row(K.webInspectorEnabled, "1", P.readWebInspectorEnabled, false),
  row(K.webInspectorEnabled, "true", P.readWebInspectorEnabled, true),
  row(K.lastCloneParent, null, P.readLastCloneParent, null),
  row(K.lastCloneParent, "   ", P.readLastCloneParent, null),
  row(K.lastCloneParent, " /home/u/src ", P.readLastCloneParent, "/home/u/src"),
  row(K.experimentalUpdates, null, P.readExperimentalUpdates, false),
  row(K.experimentalUpdates, "1", P.readExperimentalUpdates, true),
  row(K.experimentalUpdates, "true", P.readExperimentalUpdates, false),
  row(K.analyticsOptOut, null, P.readAnalyticsOptOut, false),
  row(K.analyticsOptOut, "true", P.readAnalyticsOptOut, true),
  row(K.lastUpdateCheck, null, P.readLastUpdateCheck, null),
  row(K.lastUpdateCheck, "1700000000000", P.readLastUpdateCheck, 1700000000000),
  row(K.lastUpdateCheck, "-5", P.readLastUpdateCheck, null),
  row(K.lastUpdateCheck, "0", P.readLastUpdateCheck, null),
  row(K.lastUpdateCheck, "soon", P.readLastUpdateCheck, null),
  row(K.panelLayout, null, P.readPanelLayout, P.DEFAULT_PANEL_LAYOUT),
  row(K.panelLayout, '{"sidebarWidth":100,"sidebarCollapsed":true,"reviewWidth":700.4,"agentWidth":300.6}', P.readPanelLayout, {
    sidebarWidth: 150,
    sidebarCollapsed: true,
    reviewWidth: 640,
    agentWidth: 301,
  }),
  row(K.panelLayout, '{"sidebarWidth":"300","sidebarCollapsed":"true","reviewWidth":null,"agentWidth":2000}', P.readPanelLayout, {
    sidebarWidth: 224,
    sidebarCollapsed: false,
    reviewWidth: 420,
    agentWidth: 1280,
  }),
  row(K.panelLayout, "[1,2]", P.readPanelLayout, P.DEFAULT_PANEL_LAYOUT),
  row(K.sidebarSections, null, P.readSidebarSections, []),
  row(K.sidebarSections, '["tags",4,"branches","tags"]', P.readSidebarSections, ["tags", "branches"]),
  row(K.referenceTreeState, '{"a":1}', P.readReferenceTreeState, []),
  row(K.branchReferenceMode, null, P.readBranchReferenceMode, "combined"),
  row(K.branchReferenceMode, "local", P.readBranchReferenceMode, "local"),
  row(K.branchReferenceMode, "remote", P.readBranchReferenceMode, "remote"),
  row(K.branchReferenceMode, "both", P.readBranchReferenceMode, "combined"),
  row(K.consoleHeight, null, () => P.readConsoleHeight(900), 132),
  row(K.consoleHeight, "50", () => P.readConsoleHeight(900), 96),
  row(K.consoleHeight, "900", () => P.readConsoleHeight(500), 442),
  row(K.consoleHeight, "tall", () => P.readConsoleHeight(900), 132),
  // A window too low for the upper limit keeps only the lower one.
  row(K.consoleHeight, "900", () => P.readConsoleHeight(150), 900),
  row(K.consoleOpen, null, P.readConsoleOpen, false),
  row(K.consoleOpen, "true", P.readConsoleOpen, true),
  row(K.draftReviewLayout, null, P.readDraftReviewLayout, { unstaged: 38, staged: 28, commit: 34 }),
  row(K.draftReviewLayout, '{"unstaged":50,"staged":"x","commit":-1}', P.readDraftReviewLayout, {
    unstaged: 50,
    staged: 28,
    commit: 34,
  }),
  row(K.blamePreview, "true", P.readBlamePreview, true),
  row(K.blamePreview, null, P.readBlamePreview, false),
  row(K.blamePreviewWidth, null, P.readBlamePreviewWidth, 158),
  row(K.blamePreviewWidth, "200", P.readBlamePreviewWidth, 200),
  row(K.blamePreviewWidth, "100", P.readBlamePreviewWidth, 158),
  row(K.blamePreviewWidth, "361", P.readBlamePreviewWidth, 158),
  row(K.pullRequestTab, null, P.readPullRequestTab, { open: false, active: false }),
  row(K.pullRequestTab, '{"open":true,"active":true}', P.readPullRequestTab, { open: true, active: true }),
  row(K.pullRequestTab, '{"open":false,"active":true}', P.readPullRequestTab, { open: false, active: false }),
  row(K.repositoryTabNames, '{"/a":"Alpha","/b":"  ","/c":3}', P.readRepositoryTabNames, { "/a": "Alpha" }),
  row(K.repositoryTabNames, '"text"', P.readRepositoryTabNames, {}),
  row(K.lockedRepositoryTabs, '["/a",1,"/b"]', P.readLockedRepositoryTabs, ["/a", "/b"]),
  row(K.pinnedBranches, '{"/r":["main"," ","main","dev",5],"/s":[" "],"/t":"main"}', P.readPinnedBranches, {
    "/r": ["main", "dev"],
  }),
  row(K.pinnedHostingWorkflows, '{"github:o/r":[3,1,3,-1,1.5,"2"],"github:o/s":[],"github:o/t":4}', P.readPinnedHostingWorkflows, {
    "github:o/r": [3, 1],
  }),
];

describe("reading every stored preference", () => {
  it.each(readCases.map((c) => [c.key, c.stored, c] as const))("%s holding %j", (_key, stored, c) => {
    if (stored !== null) storage.setItem(c.key, stored);
    expect(c.read()).toEqual(c.expected);
  });

  it("gives every default when the store throws on every call", () => {
    vi.stubGlobal("localStorage", new FailingStorage());
    const defaults = readCases.filter((c) => c.stored === null);
    for (const c of defaults) expect(c.read(), c.key).toEqual(c.expected);
  });

  it("gives every default when reaching the store itself throws", () => {
    vi.stubGlobal("localStorage", undefined);
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    for (const c of readCases.filter((entry) => entry.stored === null)) expect(c.read(), c.key).toEqual(c.expected);
  });
});

describe("writing normalises what is stored", () => {
  const writes: { name: string; write: () => unknown; key: string; stored: string | null; returns?: unknown }[] = [
    { name: "auto-fetch above the limit", write: () => P.writeAutoFetchIntervalMinutes(90), key: K.autoFetchIntervalMinutes, stored: "60", returns: 60 },
    { name: "auto-fetch as text", write: () => P.writeAutoFetchIntervalMinutes("2.6"), key: K.autoFetchIntervalMinutes, stored: "3", returns: 3 },
    { name: "auto-fetch empty field's 0", write: () => P.writeAutoFetchIntervalMinutes(0), key: K.autoFetchIntervalMinutes, stored: "0", returns: 0 },
    { name: "IDE path trimmed", write: () => P.writeExternalIdePath("  cursor "), key: K.externalIdePath, stored: "cursor" },
    { name: "terminal shell cleared", write: () => P.writeTerminalShellPath("   "), key: K.terminalShellPath, stored: null },
    { name: "clone parent trimmed", write: () => P.writeLastCloneParent(" /src "), key: K.lastCloneParent, stored: "/src" },
    { name: "experimental updates off removes the key", write: () => P.writeExperimentalUpdates(false), key: K.experimentalUpdates, stored: null },
    { name: "experimental updates on", write: () => P.writeExperimentalUpdates(true), key: K.experimentalUpdates, stored: "1" },
    { name: "sidebar sections sorted", write: () => P.writeSidebarSections(["tags", "branches", "tags"]), key: K.sidebarSections, stored: '["branches","tags"]' },
    { name: "reference tree sorted", write: () => P.writeReferenceTreeState(["z", "a"]), key: K.referenceTreeState, stored: '["a","z"]' },
    { name: "console height clamped to the window", write: () => P.writeConsoleHeight(900, 500), key: K.consoleHeight, stored: "442", returns: 442 },
    { name: "panel layout clamped", write: () => P.writePanelLayout({ sidebarWidth: 10, sidebarCollapsed: true, reviewWidth: 999, agentWidth: 300.2 }), key: K.panelLayout, stored: '{"sidebarWidth":150,"sidebarCollapsed":true,"reviewWidth":640,"agentWidth":300}' },
    { name: "pull-request tab never active while closed", write: () => P.writePullRequestTab({ open: false, active: true }), key: K.pullRequestTab, stored: '{"open":false,"active":false}' },
    { name: "blank tab names dropped", write: () => P.writeRepositoryTabNames({ "/a": "A", "/b": " " }), key: K.repositoryTabNames, stored: '{"/a":"A"}' },
    { name: "pinned branches emptied repository dropped", write: () => P.writePinnedBranches({ "/a": [], "/b": ["x", "x"] }), key: K.pinnedBranches, stored: '{"/b":["x"]}' },
    { name: "pinned workflows kept in pin order", write: () => P.writePinnedHostingWorkflows({ "github:o/r": [5, 2, 5], "github:o/s": [] }), key: K.pinnedHostingWorkflows, stored: '{"github:o/r":[5,2]}' },
    { name: "setup shown", write: () => P.markSetupShown(), key: K.setupShown, stored: "true" },
  ];

  it.each(writes.map((w) => [w.name, w] as const))("%s", (_name, w) => {
    const answer = w.write();
    expect(storage.getItem(w.key)).toBe(w.stored);
    if ("returns" in w) expect(answer).toBe(w.returns);
  });

  it("keeps a stored clone parent when a blank one is written", () => {
    P.writeLastCloneParent("/kept");
    P.writeLastCloneParent("   ");
    expect(P.readLastCloneParent()).toBe("/kept");
  });

  it("never throws when the store refuses every write", () => {
    vi.stubGlobal("localStorage", new FailingStorage());
    for (const w of writes) expect(w.write, w.name).not.toThrow();
  });

  it("announces each change to the listeners, even when storing failed", () => {
    vi.stubGlobal("localStorage", new FailingStorage());
    const heard: string[] = [];
    const stop = P.onPreferenceChange((key) => heard.push(key));
    P.writeAppearance("light");
    P.writeUiSize("m");
    stop();
    P.writeUiSize("l");
    expect(heard).toEqual([K.appearance, K.uiSize]);
  });
});

describe("first run", () => {
  it.each([
    ["an empty store", [], true],
    ["only tab and agent state", ["vellumark:repository-tab-names", "vellumark:agent-sessions"], true],
    ["one preference", ["vellumark:agent-sessions", "vellumark.appearance"], false],
    ["an unrelated key", ["other.thing"], true],
  ] as const)("%s", (_name, keys, expected) => {
    for (const key of keys) storage.setItem(key, "x");
    expect(P.mayBeFirstRun()).toBe(expected);
  });

  it("counts a store that cannot be listed as a possible first run", () => {
    vi.stubGlobal("localStorage", new FailingStorage());
    expect(P.mayBeFirstRun()).toBe(true);
  });
});

describe("identity and update state", () => {
  it.each([
    ["missing", null, true],
    ["empty", "", true],
    ["too long", "x".repeat(129), true],
    ["at the limit", "y".repeat(128), false],
  ] as const)("install id %s", (_name, stored, replaced) => {
    if (stored !== null) storage.setItem(K.installId, stored);
    const id = P.readInstallId(() => "uuid-1");
    expect(id).toBe(replaced ? "uuid-1" : stored);
    expect(storage.getItem(K.installId)).toBe(id);
  });

  it("makes a local id without a random-UUID source", () => {
    const id = P.readInstallId(null, () => 36 * 36, () => 0.5);
    expect(id).toBe("local-100-iiiiiiiiii");
  });

  it.each([
    ["notes with a label", '{"label":"1.2","body":"Fixes","version":"1.2.0"}', { label: "1.2", body: "Fixes", version: "1.2.0" }],
    ["notes without a label", '{"body":"Fixes"}', null],
    ["a blank label", '{"label":"  "}', null],
    ["garbage", "{", null],
  ] as const)("installed update %s are taken once", (_name, stored, expected) => {
    storage.setItem(K.installedUpdateNotes, stored);
    expect(P.takeInstalledUpdateNotes()).toEqual(expected);
    expect(storage.getItem(K.installedUpdateNotes)).toBeNull();
  });
});

describe("per-repository lists of the filter controls and the file browser", () => {
  const F = P.FILTER_KEYS;
  const lists: ReadCase[] = [
    row(F.applied, '{"/r":["author:me","",3],"/s":[],"/t":"x"}', () => P.readAppliedFilters(), { "/r": ["author:me"] }),
    row(`${F.applied}.repository-pull-requests`, '{"/r":["open"]}', () => P.readAppliedFilters("repository-pull-requests"), { "/r": ["open"] }),
    // The scopes never read each other's keys.
    row(`${F.applied}.global-pull-requests`, '{"/r":["open"]}', () => P.readAppliedFilters(), {}),
    row(
      F.presets,
      '{"/r":[{"id":"a","alias":"  Mine ","filters":["author:me"," "]},{"id":"b","alias":" ","filters":["x"]},{"id":"c","alias":"Empty","filters":[" "]},{"alias":"No id","filters":["x"]}],"/s":[]}',
      () => P.readFilterPresets(),
      { "/r": [{ id: "a", alias: "Mine", filters: ["author:me"] }] },
    ),
    row(F.recent, '["a",1,"b"]', () => P.readRecentFilters(), ["a", "b"]),
    row(`${F.recent}.global-pull-requests`, '{"a":1}', () => P.readRecentFilters("global-pull-requests"), []),
    row(P.FILE_BROWSER_MODE_KEY, '{"/r":"commit","/s":"repository","/t":"tree"}', P.readFileBrowserModes, {
      "/r": "commit",
      "/s": "repository",
    }),
    row(P.FILE_BROWSER_FOLDERS_KEY, '{"/r":["src","docs"],"/s":["src",4],"/t":"src"}', P.readFileBrowserFolders, {
      "/r": ["src", "docs"],
    }),
    row(P.COMMIT_MESSAGE_CONVENTIONS_KEY, `{"/r":"  feat: ... ","/s":"   ","/t":5,"/u":"${"x".repeat(1200)}"}`, P.readCommitMessageConventions, {
      "/r": "feat: ...",
      "/u": "x".repeat(1000),
    }),
  ];
  it.each(lists.map((c) => [c.key, c] as const))("%s", (_key, c) => {
    if (c.stored !== null) storage.setItem(c.key, c.stored);
    expect(c.read()).toEqual(c.expected);
  });

  it("stores at most six recent filters", () => {
    P.writeRecentFilters(["1", "2", "3", "4", "5", "6", "7"]);
    expect(P.readRecentFilters()).toEqual(["1", "2", "3", "4", "5", "6"]);
  });

  it("sets and clears one repository's commit message convention", () => {
    P.writeCommitMessageConvention("/r", "  scope: text ");
    P.writeCommitMessageConvention("/s", "kept");
    P.writeCommitMessageConvention("/r", "   ");
    expect(P.readCommitMessageConventions()).toEqual({ "/s": "kept" });
  });

  it("drops repositories whose applied filters empty", () => {
    P.writeAppliedFilters({ "/r": [], "/s": ["x"] }, "repository-pull-requests");
    expect(storage.getItem(`${F.applied}.repository-pull-requests`)).toBe('{"/s":["x"]}');
  });
});
