// Every stored preference and piece of view state: its key, its default and the rule that
// turns whatever is stored into a valid value. Values are checked on every read and never
// trusted; writers normalise before storing. Storage failures are swallowed by ./storage.
import { normaliseCommitTableLayout, type CommitTableLayout } from "../history/graph/columnLayout";
import { storageGet, storageGetJson, storageKeys, storageRemove, storageSet, storageSetJson } from "./storage";
import type { FetchTagMode } from "../ipc/generated/commandArguments";
import { PINNED_HOSTING_WORKFLOWS_EVENT } from "../shell/windowEvents";

export { onPreferenceChange, storageGet, storageGetJson, storageRemove, storageSet, storageSetJson } from "./storage";

export const PREFERENCE_KEYS = {
  appearance: "vellumark.appearance",
  uiSize: "vellumark.ui-size",
  autoFetchIntervalMinutes: "vellumark.auto-fetch-interval-minutes",
  syncFetchOptions: "vellumark.sync-fetch-options",
  pushOptions: "vellumark.push-options",
  worktreeOptions: "vellumark.worktree-options",
  externalIdePath: "vellumark.external-ide-path",
  terminalShellPath: "vellumark.terminal-shell-path",
  aiSettings: "vellumark.ai-settings",
  reviewMarkdownRendered: "vellumark.review-markdown-rendered",
  hideMarkdownPdfWatermark: "vellumark.hide-markdown-pdf-watermark",
  agentContextVisibility: "vellumark.agent-context-visibility",
  appDiagnosticsEnabled: "vellumark.app-diagnostics-enabled",
  webInspectorEnabled: "vellumark.web-inspector-enabled",
  lastCloneParent: "vellumark.last-clone-parent",
  experimentalUpdates: "vellumark.experimental-updates",
  analyticsOptOut: "vellumark.analytics-opt-out",
  installId: "vellumark.install-id",
  lastUpdateCheck: "vellumark.last-update-check",
  installedUpdateNotes: "vellumark.installed-update-notes",
  panelLayout: "vellumark.panel-layout",
  sidebarSections: "vellumark.sidebar-sections",
  sidebarSectionLayout: "vellumark.sidebar-section-layout",
  referenceTreeState: "vellumark.reference-tree-state",
  branchReferenceMode: "vellumark.branch-reference-mode",
  consoleHeight: "vellumark.repository-console-height",
  consoleOpen: "vellumark:repository-console-open",
  draftReviewLayout: "vellumark.draft-review-layout",
  blamePreview: "vellumark.blamePreview",
  blamePreviewWidth: "vellumark.blamePreviewWidth",
  pullRequestTab: "vellumark:pull-request-tab",
  repositoryTabNames: "vellumark:repository-tab-names",
  lockedRepositoryTabs: "vellumark:locked-repository-tabs",
  setupShown: "vellumark.setup-shown",
  pinnedBranches: "vellumark.pinned-branches",
  pinnedHostingWorkflows: "vellumark.pinned-hosting-workflows",
  commitTableLayout: "vellumark.commit-table-layout.v3",
  repositoryTerminalSessions: "vellumark:repository-terminal-sessions",
  repositoryTerminalTabOrder: "vellumark:repository-terminal-tab-order",
} as const;

const K = PREFERENCE_KEYS;

// ---- small readers shared by the keys ----

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readFlag(key: string): boolean {
  return storageGet(key) === "true";
}

function writeFlag(key: string, value: boolean): void {
  storageSet(key, value ? "true" : "false");
}

function readChoice<T extends string>(key: string, choices: readonly T[], fallback: T): T {
  const value = storageGet(key);
  return (choices as readonly string[]).includes(value ?? "") ? (value as T) : fallback;
}

function readTrimmedText(key: string): string {
  return storageGet(key)?.trim() ?? "";
}

// Trimmed; an empty value removes the key.
function writeTrimmedText(key: string, value: string): void {
  const trimmed = value.trim();
  if (trimmed) storageSet(key, trimmed);
  else storageRemove(key);
}

function clampWhole(value: number, minimum: number, maximum: number): number {
  return Math.round(Math.min(maximum, Math.max(minimum, value)));
}

function uniqueStrings(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return [...new Set(value.filter((entry): entry is string => typeof entry === "string"))];
}

function readSortedList(key: string): string[] {
  return uniqueStrings(storageGetJson(key));
}

function writeSortedList(key: string, values: readonly string[]): void {
  storageSetJson(key, [...new Set(values)].sort());
}

// ---- settings ----

export const APPEARANCES = ["dark", "light", "system"] as const;
export type Appearance = (typeof APPEARANCES)[number];
export const readAppearance = (): Appearance => readChoice(K.appearance, APPEARANCES, "dark");
export const writeAppearance = (value: Appearance) => storageSet(K.appearance, value);

export const UI_SIZES = ["s", "m", "l", "xl"] as const;
export type UiSize = (typeof UI_SIZES)[number];
export const readUiSize = (): UiSize => readChoice(K.uiSize, UI_SIZES, "s");
export const writeUiSize = (value: UiSize) => storageSet(K.uiSize, value);

export const AUTO_FETCH_DEFAULT_MINUTES = 5;
export const AUTO_FETCH_MAX_MINUTES = 60;

// Rounded and clamped to 0–60; blank or not a number gives the default.
export function normaliseAutoFetchInterval(value: string | number | null): number {
  if (value === null) return AUTO_FETCH_DEFAULT_MINUTES;
  if (typeof value === "string" && value.trim() === "") return AUTO_FETCH_DEFAULT_MINUTES;
  const minutes = typeof value === "number" ? value : Number(value);
  if (!Number.isFinite(minutes)) return AUTO_FETCH_DEFAULT_MINUTES;
  return clampWhole(minutes, 0, AUTO_FETCH_MAX_MINUTES);
}

export const readAutoFetchIntervalMinutes = () => normaliseAutoFetchInterval(storageGet(K.autoFetchIntervalMinutes));
export function writeAutoFetchIntervalMinutes(value: string | number): number {
  storageSet(K.autoFetchIntervalMinutes, String(normaliseAutoFetchInterval(value)));
  return readAutoFetchIntervalMinutes();
}

export type { FetchTagMode };
export const FETCH_TAG_MODES = ["normal", "all", "none"] as const satisfies readonly FetchTagMode[];
export interface SyncFetchOptions {
  tags: FetchTagMode;
}
export function readSyncFetchOptions(): SyncFetchOptions {
  const stored = storageGetJson(K.syncFetchOptions);
  const tags = isRecord(stored) ? stored.tags : undefined;
  return { tags: tags === "all" || tags === "none" ? tags : "normal" };
}
export const writeSyncFetchOptions = (value: SyncFetchOptions) => storageSetJson(K.syncFetchOptions, { tags: value.tags });

export interface PushOptions {
  includeRecentTags: boolean;
}
export function readPushOptions(): PushOptions {
  const stored = storageGetJson(K.pushOptions);
  return { includeRecentTags: isRecord(stored) && stored.includeRecentTags === true };
}
export const writePushOptions = (value: PushOptions) =>
  storageSetJson(K.pushOptions, { includeRecentTags: value.includeRecentTags });

export interface WorktreeOptions {
  isolateBranch: boolean;
}
export function readWorktreeOptions(): WorktreeOptions {
  const stored = storageGetJson(K.worktreeOptions);
  return { isolateBranch: !(isRecord(stored) && stored.isolateBranch === false) };
}
export const writeWorktreeOptions = (value: WorktreeOptions) =>
  storageSetJson(K.worktreeOptions, { isolateBranch: value.isolateBranch });

export const readExternalIdePath = () => readTrimmedText(K.externalIdePath);
export const writeExternalIdePath = (value: string) => writeTrimmedText(K.externalIdePath, value);

export const readTerminalShellPath = () => readTrimmedText(K.terminalShellPath);
export const writeTerminalShellPath = (value: string) => writeTrimmedText(K.terminalShellPath, value);

export const AGENTS = ["claude", "codex"] as const;
export type AgentName = (typeof AGENTS)[number];
export interface AgentSetting {
  enabled: boolean;
  executablePath: string;
}
export type AiSettings = Record<AgentName, AgentSetting>;
export function readAiSettings(): AiSettings {
  const stored = storageGetJson(K.aiSettings);
  const one = (agent: AgentName): AgentSetting => {
    const entry = isRecord(stored) ? stored[agent] : undefined;
    const enabled = isRecord(entry) && typeof entry.enabled === "boolean" ? entry.enabled : true;
    const path = isRecord(entry) && typeof entry.executablePath === "string" ? entry.executablePath.trim() : "";
    return { enabled, executablePath: path };
  };
  return { claude: one("claude"), codex: one("codex") };
}
export function writeAiSettings(value: AiSettings): void {
  const entry = (setting: AgentSetting) => ({ enabled: setting.enabled, executablePath: setting.executablePath.trim() });
  storageSetJson(K.aiSettings, { claude: entry(value.claude), codex: entry(value.codex) });
}

export const readReviewMarkdownRendered = () => {
  const value = storageGet(K.reviewMarkdownRendered);
  return value === null || value === "true";
};
export const writeReviewMarkdownRendered = (value: boolean) => writeFlag(K.reviewMarkdownRendered, value);

export const readHideMarkdownPdfWatermark = () => readFlag(K.hideMarkdownPdfWatermark);
export const writeHideMarkdownPdfWatermark = (value: boolean) => writeFlag(K.hideMarkdownPdfWatermark, value);

export const AGENT_CONTEXT_TYPES = ["invariant", "history", "compatibility", "design", "dependency", "untyped"] as const;
export type AgentContextVisibility = { mode: "hidden" } | { mode: "all" } | { mode: "custom"; types: string[] };
export function readAgentContextVisibility(): AgentContextVisibility {
  const stored = storageGetJson(K.agentContextVisibility);
  if (!isRecord(stored)) return { mode: "hidden" };
  if (stored.mode === "all") return { mode: "all" };
  if (stored.mode === "custom") return { mode: "custom", types: uniqueStrings(stored.types) };
  return { mode: "hidden" };
}
export const writeAgentContextVisibility = (value: AgentContextVisibility) =>
  storageSetJson(K.agentContextVisibility, value.mode === "custom" ? { mode: "custom", types: [...value.types] } : { mode: value.mode });

export const readAppDiagnosticsEnabled = () => readFlag(K.appDiagnosticsEnabled);
export const writeAppDiagnosticsEnabled = (value: boolean) => writeFlag(K.appDiagnosticsEnabled, value);

export const readWebInspectorEnabled = () => readFlag(K.webInspectorEnabled);
export const writeWebInspectorEnabled = (value: boolean) => writeFlag(K.webInspectorEnabled, value);

// A folder path, or null when none is stored; a blank write leaves the stored folder alone.
export function readLastCloneParent(): string | null {
  const value = readTrimmedText(K.lastCloneParent);
  return value || null;
}
export function writeLastCloneParent(value: string): void {
  const trimmed = value.trim();
  if (trimmed) storageSet(K.lastCloneParent, trimmed);
}

export const readExperimentalUpdates = () => storageGet(K.experimentalUpdates) === "1";
export function writeExperimentalUpdates(value: boolean): void {
  if (value) storageSet(K.experimentalUpdates, "1");
  else storageRemove(K.experimentalUpdates);
}

export const readAnalyticsOptOut = () => readFlag(K.analyticsOptOut);
export const writeAnalyticsOptOut = (value: boolean) => writeFlag(K.analyticsOptOut, value);

// ---- update and identity state ----

export const INSTALL_ID_MAX_LENGTH = 128;

function fallbackId(now: number, random: () => number): string {
  let suffix = "";
  for (let index = 0; index < 10; index += 1) suffix += Math.floor(random() * 36).toString(36);
  return `local-${now.toString(36)}-${suffix}`;
}

// The stored install id; a missing, empty or over-long one is replaced by a new one.
export function readInstallId(
  randomUuid: (() => string) | null = typeof globalThis.crypto?.randomUUID === "function"
    ? () => globalThis.crypto.randomUUID()
    : null,
  now: () => number = Date.now,
  random: () => number = Math.random,
): string {
  const stored = storageGet(K.installId);
  if (stored && stored.length <= INSTALL_ID_MAX_LENGTH) return stored;
  const fresh = randomUuid ? randomUuid() : fallbackId(now(), random);
  storageSet(K.installId, fresh);
  return fresh;
}

export function readLastUpdateCheck(): number | null {
  const value = Number(storageGet(K.lastUpdateCheck) ?? "");
  return Number.isFinite(value) && value > 0 ? value : null;
}
export const writeLastUpdateCheck = (ms: number) => storageSet(K.lastUpdateCheck, String(Math.round(ms)));

export interface InstalledUpdateNotes {
  body: string;
  label: string;
  version: string;
}
// Read once at start: the notes are removed whatever they hold.
export function takeInstalledUpdateNotes(): InstalledUpdateNotes | null {
  const stored = storageGetJson(K.installedUpdateNotes);
  if (storageGet(K.installedUpdateNotes) !== null) storageRemove(K.installedUpdateNotes);
  if (!isRecord(stored) || typeof stored.label !== "string" || !stored.label.trim()) return null;
  return {
    label: stored.label,
    body: typeof stored.body === "string" ? stored.body : "",
    version: typeof stored.version === "string" ? stored.version : "",
  };
}

// ---- layout and view state ----

export const PANEL_LIMITS = {
  sidebar: { default: 224, minimum: 150, maximum: 420 },
  review: { default: 420, minimum: 220, maximum: 640 },
  agent: { default: 330, minimum: 260, maximum: 1280 },
} as const;
export const COLLAPSED_SIDEBAR_WIDTH = 48;
export type PanelName = keyof typeof PANEL_LIMITS;

export interface PanelLayout {
  sidebarWidth: number;
  sidebarCollapsed: boolean;
  reviewWidth: number;
  agentWidth: number;
}

export const DEFAULT_PANEL_LAYOUT: PanelLayout = {
  sidebarWidth: PANEL_LIMITS.sidebar.default,
  sidebarCollapsed: false,
  reviewWidth: PANEL_LIMITS.review.default,
  agentWidth: PANEL_LIMITS.agent.default,
};

// Clamped to the panel's limits and rounded; anything but a finite number gives the default.
export function clampPanelWidth(panel: PanelName, value: unknown): number {
  const limits = PANEL_LIMITS[panel];
  if (typeof value !== "number" || !Number.isFinite(value)) return limits.default;
  return clampWhole(value, limits.minimum, limits.maximum);
}

export function normalisePanelLayout(value: unknown): PanelLayout {
  const stored = isRecord(value) ? value : {};
  return {
    sidebarWidth: clampPanelWidth("sidebar", stored.sidebarWidth),
    sidebarCollapsed: stored.sidebarCollapsed === true,
    reviewWidth: clampPanelWidth("review", stored.reviewWidth),
    agentWidth: clampPanelWidth("agent", stored.agentWidth),
  };
}
export const readPanelLayout = () => normalisePanelLayout(storageGetJson(K.panelLayout));
export const writePanelLayout = (value: PanelLayout) => storageSetJson(K.panelLayout, normalisePanelLayout(value));

export const readSidebarSections = () => readSortedList(K.sidebarSections);
export const writeSidebarSections = (ids: readonly string[]) => writeSortedList(K.sidebarSections, ids);

export const readReferenceTreeState = () => readSortedList(K.referenceTreeState);
export const writeReferenceTreeState = (ids: readonly string[]) => writeSortedList(K.referenceTreeState, ids);

export const BRANCH_REFERENCE_MODES = ["local", "remote", "combined"] as const;
export type BranchReferenceMode = (typeof BRANCH_REFERENCE_MODES)[number];
export const readBranchReferenceMode = (): BranchReferenceMode =>
  readChoice(K.branchReferenceMode, BRANCH_REFERENCE_MODES, "combined");
export const writeBranchReferenceMode = (value: BranchReferenceMode) => storageSet(K.branchReferenceMode, value);

export const CONSOLE_HEIGHT_DEFAULT = 132;
export const CONSOLE_HEIGHT_MINIMUM = 96;
const CONSOLE_WINDOW_RESERVE = 58;

// At least 96 px and, in a window at least 154 px high, at most the window height − 58.
export function clampConsoleHeight(value: number, windowHeight: number): number {
  let height = Math.max(CONSOLE_HEIGHT_MINIMUM, value);
  if (windowHeight >= CONSOLE_HEIGHT_MINIMUM + CONSOLE_WINDOW_RESERVE) {
    height = Math.min(windowHeight - CONSOLE_WINDOW_RESERVE, height);
  }
  return Math.round(height);
}
export function readConsoleHeight(windowHeight: number): number {
  const text = storageGet(K.consoleHeight);
  const value = text === null || text.trim() === "" ? Number.NaN : Number(text);
  return clampConsoleHeight(Number.isFinite(value) ? value : CONSOLE_HEIGHT_DEFAULT, windowHeight);
}
export function writeConsoleHeight(value: number, windowHeight: number): number {
  const height = clampConsoleHeight(Number.isFinite(value) ? value : CONSOLE_HEIGHT_DEFAULT, windowHeight);
  storageSet(K.consoleHeight, String(height));
  return height;
}

export const readConsoleOpen = () => readFlag(K.consoleOpen);
export const writeConsoleOpen = (value: boolean) => writeFlag(K.consoleOpen, value);

export interface DraftReviewLayout {
  unstaged: number;
  staged: number;
  commit: number;
}
export const DEFAULT_DRAFT_REVIEW_LAYOUT: DraftReviewLayout = { unstaged: 38, staged: 28, commit: 34 };
export function readDraftReviewLayout(): DraftReviewLayout {
  const stored = storageGetJson(K.draftReviewLayout);
  const share = (name: keyof DraftReviewLayout) => {
    const value = isRecord(stored) ? stored[name] : undefined;
    return typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= 100
      ? value
      : DEFAULT_DRAFT_REVIEW_LAYOUT[name];
  };
  return { unstaged: share("unstaged"), staged: share("staged"), commit: share("commit") };
}
export const writeDraftReviewLayout = (value: DraftReviewLayout) => storageSetJson(K.draftReviewLayout, value);

export const readBlamePreview = () => readFlag(K.blamePreview);
export const writeBlamePreview = (value: boolean) => writeFlag(K.blamePreview, value);

export const BLAME_PREVIEW_WIDTH_DEFAULT = 158;
export function readBlamePreviewWidth(): number {
  const text = storageGet(K.blamePreviewWidth);
  const value = text === null || text.trim() === "" ? Number.NaN : Number(text);
  return Number.isFinite(value) && value >= 110 && value <= 360 ? value : BLAME_PREVIEW_WIDTH_DEFAULT;
}
export const writeBlamePreviewWidth = (value: number) => storageSet(K.blamePreviewWidth, String(Math.round(value)));

export interface PullRequestTabState {
  open: boolean;
  active: boolean;
}
export function normalisePullRequestTab(value: unknown): PullRequestTabState {
  const open = isRecord(value) && value.open === true;
  return { open, active: open && isRecord(value) && value.active === true };
}
export const readPullRequestTab = () => normalisePullRequestTab(storageGetJson(K.pullRequestTab));
export const writePullRequestTab = (value: PullRequestTabState) =>
  storageSetJson(K.pullRequestTab, normalisePullRequestTab(value));

// Tab path → name; blank names are dropped.
export function readRepositoryTabNames(): Record<string, string> {
  const stored = storageGetJson(K.repositoryTabNames);
  const names: Record<string, string> = {};
  if (!isRecord(stored)) return names;
  for (const [path, name] of Object.entries(stored)) {
    if (typeof name === "string" && name.trim()) names[path] = name;
  }
  return names;
}
export function writeRepositoryTabNames(names: Record<string, string>): void {
  const kept: Record<string, string> = {};
  for (const [path, name] of Object.entries(names)) if (name.trim()) kept[path] = name;
  storageSetJson(K.repositoryTabNames, kept);
}

export const readLockedRepositoryTabs = () => uniqueStrings(storageGetJson(K.lockedRepositoryTabs));
export const writeLockedRepositoryTabs = (paths: readonly string[]) =>
  storageSetJson(K.lockedRepositoryTabs, [...new Set(paths)]);

export const markSetupShown = () => storageSet(K.setupShown, "true");

// A first run is possible only while no "vellumark." key is stored ("vellumark:" keys do not count).
// Whether the page found none of our keys when it loaded. Holders store keys as they start (the
// installation id), so a first run would look like a later one by the time setup is decided.
let emptyAtLoad: boolean | null = null;

export function rememberStorageAtLoad(): void {
  emptyAtLoad = mayBeFirstRun();
}

export function mayBeFirstRun(): boolean {
  return emptyAtLoad ?? !storageKeys().some((key) => key.startsWith("vellumark."));
}

// ---- per-repository lists ----

// Repository path → pinned branch names: non-blank, each once; repositories without names dropped.
export function normalisePinnedBranches(value: unknown): Record<string, string[]> {
  const pinned: Record<string, string[]> = {};
  if (!isRecord(value)) return pinned;
  for (const [path, names] of Object.entries(value)) {
    const kept = uniqueStrings(names).filter((name) => name.trim() !== "");
    if (kept.length > 0) pinned[path] = kept;
  }
  return pinned;
}
export const readPinnedBranches = () => normalisePinnedBranches(storageGetJson(K.pinnedBranches));
export const writePinnedBranches = (value: Record<string, string[]>) =>
  storageSetJson(K.pinnedBranches, normalisePinnedBranches(value));

// Pinned workflows by "github:" and the repository, in pin order.
export function normalisePinnedHostingWorkflows(value: unknown): Record<string, number[]> {
  const pinned: Record<string, number[]> = {};
  if (!isRecord(value)) return pinned;
  for (const [key, ids] of Object.entries(value)) {
    if (!Array.isArray(ids)) continue;
    const kept = [...new Set(ids.filter((id): id is number => Number.isSafeInteger(id) && id >= 0))];
    if (kept.length > 0) pinned[key] = kept;
  }
  return pinned;
}
export const readPinnedHostingWorkflows = () => normalisePinnedHostingWorkflows(storageGetJson(K.pinnedHostingWorkflows));
export function writePinnedHostingWorkflows(value: Record<string, number[]>): void {
  storageSetJson(K.pinnedHostingWorkflows, normalisePinnedHostingWorkflows(value));
  if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(PINNED_HOSTING_WORKFLOWS_EVENT));
}

// The filter keys of the history filter controls; the pull-request lists keep their own under
// the same names followed by one of these scopes.
export const FILTER_KEYS = {
  applied: "vellumark.applied-filters",
  presets: "vellumark.filter-presets",
  recent: "vellumark.recent-filters",
} as const;
export type FilterScope = "history" | "repository-pull-requests" | "global-pull-requests";

export function filterKey(kind: keyof typeof FILTER_KEYS, scope: FilterScope = "history"): string {
  return scope === "history" ? FILTER_KEYS[kind] : `${FILTER_KEYS[kind]}.${scope}`;
}

// Repository path → applied filter terms: non-empty strings; empty lists dropped.
export function normaliseAppliedFilters(value: unknown): Record<string, string[]> {
  const applied: Record<string, string[]> = {};
  if (!isRecord(value)) return applied;
  for (const [path, terms] of Object.entries(value)) {
    const kept = Array.isArray(terms) ? terms.filter((term): term is string => typeof term === "string" && term !== "") : [];
    if (kept.length > 0) applied[path] = kept;
  }
  return applied;
}
export const readAppliedFilters = (scope: FilterScope = "history") =>
  normaliseAppliedFilters(storageGetJson(filterKey("applied", scope)));
export const writeAppliedFilters = (value: Record<string, string[]>, scope: FilterScope = "history") =>
  storageSetJson(filterKey("applied", scope), normaliseAppliedFilters(value));

export interface FilterPreset {
  id: string;
  alias: string;
  filters: string[];
}
// A preset needs an id, a trimmed non-empty alias and at least one non-blank filter.
function normalisePreset(value: unknown): FilterPreset | null {
  if (!isRecord(value) || typeof value.id !== "string" || !value.id || typeof value.alias !== "string") return null;
  const alias = value.alias.trim();
  const filters = Array.isArray(value.filters)
    ? value.filters.filter((filter): filter is string => typeof filter === "string" && filter.trim() !== "")
    : [];
  return alias && filters.length > 0 ? { id: value.id, alias, filters } : null;
}
export function normaliseFilterPresets(value: unknown): Record<string, FilterPreset[]> {
  const presets: Record<string, FilterPreset[]> = {};
  if (!isRecord(value)) return presets;
  for (const [path, list] of Object.entries(value)) {
    const kept = Array.isArray(list) ? list.map(normalisePreset).filter((preset): preset is FilterPreset => preset !== null) : [];
    if (kept.length > 0) presets[path] = kept;
  }
  return presets;
}
export const readFilterPresets = (scope: FilterScope = "history") =>
  normaliseFilterPresets(storageGetJson(filterKey("presets", scope)));
export const writeFilterPresets = (value: Record<string, FilterPreset[]>, scope: FilterScope = "history") =>
  storageSetJson(filterKey("presets", scope), normaliseFilterPresets(value));

export const RECENT_FILTERS_KEPT = 6;
export function readRecentFilters(scope: FilterScope = "history"): string[] {
  const stored = storageGetJson(filterKey("recent", scope));
  return Array.isArray(stored) ? stored.filter((entry): entry is string => typeof entry === "string") : [];
}
export const writeRecentFilters = (filters: readonly string[], scope: FilterScope = "history") =>
  storageSetJson(
    filterKey("recent", scope),
    filters.filter((entry) => typeof entry === "string").slice(0, RECENT_FILTERS_KEPT),
  );

export const FILE_BROWSER_MODE_KEY = "vellumark.repository-file-browser-mode.v1";
export const FILE_BROWSER_FOLDERS_KEY = "vellumark.repository-file-browser-folders.v1";
export type FileBrowserMode = "commit" | "repository";

export function readFileBrowserModes(): Record<string, FileBrowserMode> {
  const stored = storageGetJson(FILE_BROWSER_MODE_KEY);
  const modes: Record<string, FileBrowserMode> = {};
  if (!isRecord(stored)) return modes;
  for (const [path, mode] of Object.entries(stored)) if (mode === "commit" || mode === "repository") modes[path] = mode;
  return modes;
}
export const writeFileBrowserModes = (modes: Record<string, FileBrowserMode>) => storageSetJson(FILE_BROWSER_MODE_KEY, modes);

// Repository path → open folders; an entry whose list is not all strings is dropped.
export function readFileBrowserFolders(): Record<string, string[]> {
  const stored = storageGetJson(FILE_BROWSER_FOLDERS_KEY);
  const folders: Record<string, string[]> = {};
  if (!isRecord(stored)) return folders;
  for (const [path, list] of Object.entries(stored)) {
    if (Array.isArray(list) && list.every((entry) => typeof entry === "string")) folders[path] = list;
  }
  return folders;
}
export const writeFileBrowserFolders = (folders: Record<string, string[]>) => storageSetJson(FILE_BROWSER_FOLDERS_KEY, folders);

export const COMMIT_MESSAGE_CONVENTIONS_KEY = "vellumark:commit-message-conventions";
export const COMMIT_MESSAGE_CONVENTION_MAX = 1000;

function normaliseConvention(text: unknown): string | null {
  if (typeof text !== "string") return null;
  const trimmed = text.trim().slice(0, COMMIT_MESSAGE_CONVENTION_MAX);
  return trimmed ? trimmed : null;
}
// Repository path → convention text: trimmed, at most 1,000 characters; blank ignored.
export function readCommitMessageConventions(): Record<string, string> {
  const stored = storageGetJson(COMMIT_MESSAGE_CONVENTIONS_KEY);
  const conventions: Record<string, string> = {};
  if (!isRecord(stored)) return conventions;
  for (const [path, text] of Object.entries(stored)) {
    const kept = normaliseConvention(text);
    if (kept) conventions[path] = kept;
  }
  return conventions;
}
export function writeCommitMessageConvention(path: string, text: string): void {
  const conventions = readCommitMessageConventions();
  const kept = normaliseConvention(text);
  if (kept) conventions[path] = kept;
  else delete conventions[path];
  storageSetJson(COMMIT_MESSAGE_CONVENTIONS_KEY, conventions);
}

// ---- the history table's columns ----

/** Per repository: the global key, ":" and the URI-encoded path. */
export const commitTableLayoutKey = (path: string): string => `${K.commitTableLayout}:${encodeURIComponent(path)}`;

/** The repository's layout, else the one stored without a repository, else the defaults. */
export function readCommitTableLayout(path: string): CommitTableLayout {
  return normaliseCommitTableLayout(storageGetJson(commitTableLayoutKey(path)) ?? storageGetJson(K.commitTableLayout));
}

export function writeCommitTableLayout(path: string, layout: CommitTableLayout): void {
  storageSetJson(commitTableLayoutKey(path), normaliseCommitTableLayout(layout));
}
