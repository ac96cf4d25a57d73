// The wrappers that add defaults, result checks or follow-up work to their command.
import {
  checkBranchDeletionPlan,
  checkBranchUpstream,
  checkChangedUpstreamTags,
  checkInstalledShells,
  checkUpstreamResetPlan,
  checkWorkflowBranchPushPlan,
  type InstalledShells,
} from "./checks";
import { assertContract } from "./contract";
import { FALLBACKS, openInBrowser } from "./fallbacks";
import {
  refreshAfterBranchPush,
  refreshAfterExecutePush,
  refreshAfterStackPush,
  refreshAfterWorkflowPush,
  requestHostingRefresh,
} from "./hostingRefresh";
import { createSharedStatusRequests } from "./sharedStatus";
import { notifyToolDiscoveryRefreshed } from "./toolDiscovery";
import { isNativeShell } from "./transport";
import { callCommand, send, special } from "./wrapperRegistry";
import type { AgentDetectionSettings, FetchTagMode, PushMode, StackPushPlan } from "./generated/commandArguments";
import type { WorkflowBranchPushPlan, WorkingTreeStatus } from "./generated/commandResults";

// Repositories

export const fetchAllRemotes = special(
  "fetch_all_remotes",
  "versioned",
  (args: { path: string; automatic?: boolean | null; prune?: boolean | null; tags?: FetchTagMode | null }) =>
    callCommand("versioned", "fetch_all_remotes", {
      path: args.path,
      automatic: args.automatic ?? false,
      prune: args.prune ?? true,
      tags: args.tags ?? "normal",
    }),
);

const sharedStatus = createSharedStatusRequests((path, generation) =>
  send("versioned", "query_working_tree_status", { path, generation }),
);

export const queryWorkingTreeStatus = special(
  "query_working_tree_status",
  "versioned",
  (path: string, generation: number, shareInFlight = false): Promise<WorkingTreeStatus> => {
    if (!isNativeShell()) {
      return Promise.resolve(FALLBACKS.query_working_tree_status({ path, generation }) as WorkingTreeStatus);
    }
    // The shared request only swaps the generation of the backend's record.
    return sharedStatus.request(path, generation, shareInFlight) as Promise<WorkingTreeStatus>;
  },
);

// Branches

export const planBranchUpstreamReset = special(
  "plan_branch_upstream_reset",
  "versioned",
  async (args: { path: string; branch: string; upstream: string }) =>
    checkUpstreamResetPlan(await callCommand("versioned", "plan_branch_upstream_reset", args), args.branch, args.upstream),
);

export const planBranchDeletion = special(
  "plan_branch_deletion",
  "versioned",
  async (args: { path: string; branch: string }) =>
    checkBranchDeletionPlan(await callCommand("versioned", "plan_branch_deletion", args), args.branch),
);

export const queryBranchUpstream = special(
  "query_branch_upstream",
  "versioned",
  async (args: { path: string; branch: string; expectedTarget: string }) =>
    checkBranchUpstream(
      await callCommand("versioned", "query_branch_upstream", args),
      args.branch,
      args.expectedTarget,
    ),
);

// Remotes

export type { WorkflowBranchPushPlan };

export const planWorkflowBranchPush = special(
  "plan_workflow_branch_push",
  "queued",
  async (args: { path: string; branch: string; remote: string }): Promise<WorkflowBranchPushPlan | null> => {
    // Its reply is checked here before anyone uses it.
    const plan = await send("queued", "plan_workflow_branch_push", args);
    if (plan === null) return null;
    assertContract(plan);
    return checkWorkflowBranchPushPlan(plan, args.branch, args.remote);
  },
);

export const pushWorkflowBranch = special(
  "push_workflow_branch",
  "versioned",
  async (path: string, plan: WorkflowBranchPushPlan) => {
    const result = await send("versioned", "push_workflow_branch", {
      path,
      branch: plan.branch,
      remote: plan.remote,
      expectedHead: plan.head,
    });
    requestHostingRefresh(refreshAfterWorkflowPush(plan, result));
    return result;
  },
);

export const queryChangedUpstreamTags = special(
  "query_changed_upstream_tags",
  "versioned",
  async (args: { path: string; names: string[] }) =>
    checkChangedUpstreamTags(await send("versioned", "query_changed_upstream_tags", args), args.names),
);

export const executePush = special(
  "execute_push",
  "versioned",
  async (args: {
    path: string;
    expectedHead: string;
    expectedUpstream?: string | null;
    expectedUpstreamTarget?: string | null;
    mode: PushMode;
  }) => {
    const sent = { ...args, expectedUpstream: args.expectedUpstream ?? null, expectedUpstreamTarget: args.expectedUpstreamTarget ?? null };
    const result = await send("versioned", "execute_push", sent);
    requestHostingRefresh(refreshAfterExecutePush(sent, result));
    return result;
  },
);

export const pushBranch = special(
  "push_branch",
  "versioned",
  async (args: { path: string; branch: string; remote: string }) => {
    const result = await send("versioned", "push_branch", args);
    requestHostingRefresh(refreshAfterBranchPush(args, result));
    return result;
  },
);

export const forcePushBranchWithLease = special(
  "force_push_branch_with_lease",
  "versioned",
  async (args: { path: string; branch: string; remote: string }) => {
    const result = await send("versioned", "force_push_branch_with_lease", args);
    requestHostingRefresh(refreshAfterBranchPush(args, result));
    return result;
  },
);

export const executeStackPush = special(
  "execute_stack_push",
  "versioned",
  async (args: { path: string; expected: StackPushPlan }) => {
    const result = await send("versioned", "execute_stack_push", args);
    requestHostingRefresh(refreshAfterStackPush(args.expected, result));
    return result;
  },
);

// Desktop and terminals

export const listInstalledTerminalShells = special(
  "list_installed_terminal_shells",
  "queued",
  async (): Promise<InstalledShells> => {
    if (!isNativeShell()) return FALLBACKS.list_installed_terminal_shells({}) as InstalledShells;
    return checkInstalledShells(await send("queued", "list_installed_terminal_shells", {}));
  },
);

function isHttpUrl(url: string): boolean {
  return /^https?:\/\//i.test(url);
}

const HOSTING_WEB_HOSTS = new Set(["github.com", "gitlab.com"]);

export function isHostingWebUrl(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === "https:" && HOSTING_WEB_HOSTS.has(parsed.hostname.toLowerCase());
  } catch {
    return false;
  }
}

type UrlCommand = "open_external_url" | "open_hosting_url" | "open_support_url";

function openUrlCommand(command: UrlCommand, accept: (url: string) => boolean, refusal?: string) {
  return special(command, "raw", async (url: string): Promise<void> => {
    if (!accept(url)) throw new Error(refusal);
    if (!isNativeShell()) {
      openInBrowser(url);
      return;
    }
    await send("raw", command, { url });
  });
}

export const openExternalUrl = openUrlCommand("open_external_url", isHttpUrl, "unsupported external URL");
export const openHostingUrl = openUrlCommand(
  "open_hosting_url",
  isHostingWebUrl,
  "unsupported hosting provider URL",
);
export const openSupportUrl = openUrlCommand("open_support_url", () => true);

export type DateOrder = "dmy" | "mdy" | "ymd";
export interface SystemTimeFormat {
  uses24HourTime: boolean | null;
  dateOrder: DateOrder | null;
}

const systemUses24HourTime = special("system_uses_24_hour_time", "raw", () =>
  send("raw", "system_uses_24_hour_time", {}),
);
const systemShortDateOrder = special("system_short_date_order", "raw", () =>
  send("raw", "system_short_date_order", {}),
);

// Both queries together, once and only inside the shell; a failure leaves both unknown.
let timeFormat: Promise<SystemTimeFormat> | undefined;
export function querySystemTimeFormat(): Promise<SystemTimeFormat> {
  if (!isNativeShell()) return Promise.resolve({ uses24HourTime: null, dateOrder: null });
  timeFormat ??= Promise.all([systemUses24HourTime(), systemShortDateOrder()]).then(
    ([hours, order]) => ({
      uses24HourTime: typeof hours === "boolean" ? hours : null,
      dateOrder: order === "dmy" || order === "mdy" || order === "ymd" ? order : null,
    }),
    () => ({ uses24HourTime: null, dateOrder: null }),
  );
  return timeFormat;
}

// Tools

export const githubCliAvailable = special("github_cli_available", "raw", async (): Promise<boolean | undefined> => {
  if (!isNativeShell()) return false;
  const answer = await send("raw", "github_cli_available", {});
  return typeof answer === "boolean" ? answer : undefined;
});

export const queryToolCompatibility = special(
  "query_tool_compatibility",
  "raw",
  async (args: { settings: AgentDetectionSettings; refresh?: boolean | null }) => {
    const refresh = args.refresh ?? false;
    const result = await send("raw", "query_tool_compatibility", { settings: args.settings, refresh });
    if (refresh) notifyToolDiscoveryRefreshed();
    return result;
  },
);

// Hosting

export const queryHostingPullRequests = special(
  "query_hosting_pull_requests",
  "raw",
  (args: {
    after?: string | null;
    organization?: string | null;
    closed?: boolean;
    search?: string | null;
    authors?: string[];
    repository?: string | null;
  } = {}) =>
    send("raw", "query_hosting_pull_requests", {
      after: args.after ?? null,
      organization: args.organization ?? null,
      closed: args.closed ?? false,
      search: args.search ?? null,
      authors: args.authors ?? [],
      repository: args.repository ?? null,
    }),
);

export interface MergedPullRequestWindow {
  since?: string | null;
  until?: string | null;
  cursor?: string | null;
}

export const queryMergedPullRequests = special(
  "query_merged_pull_requests",
  "raw",
  (repository: string, window?: MergedPullRequestWindow) =>
    send("raw", "query_merged_pull_requests", {
      repository,
      since: window?.since ?? null,
      until: window?.until ?? null,
      cursor: window?.cursor ?? null,
    }),
);

export const queryWorkflowDispatchDefinition = special(
  "query_workflow_dispatch_definition",
  "raw",
  (args: { repository: string; workflowId: number; reference?: string | null }) =>
    send("raw", "query_workflow_dispatch_definition", { ...args, reference: args.reference ?? null }),
);

// Agents

export const queryClaudeModels = special("query_claude_models", "raw", (executablePath?: string) =>
  send("raw", "query_claude_models", { executablePath: executablePath ?? "" }),
);

export const startClaudeSession = special(
  "start_claude_session",
  "raw",
  (args: {
    sessionId: string;
    cwd: string;
    resumeSessionId?: string | null;
    sessionRecap?: boolean;
    permissionMode?: string;
    executablePath?: string | null;
  }) =>
    send("raw", "start_claude_session", {
      sessionId: args.sessionId,
      cwd: args.cwd,
      resumeSessionId: args.resumeSessionId ?? null,
      sessionRecap: args.sessionRecap ?? false,
      permissionMode: args.permissionMode ?? "auto",
      executablePath: args.executablePath ?? null,
    }),
);

export const readAgentSessionMessages = special(
  "read_agent_session_messages",
  "raw",
  (args: { agent: string; sessionId: string; knownRevision?: number | null; forceSubagentScan?: boolean }) =>
    send("raw", "read_agent_session_messages", {
      agent: args.agent,
      sessionId: args.sessionId,
      knownRevision: args.knownRevision ?? null,
      forceSubagentScan: args.forceSubagentScan ?? false,
    }),
);

export const queryRecentAgentSessions = special(
  "query_recent_agent_sessions",
  "raw",
  (args: {
    agent: string;
    cwd: string;
    ownedSessionIds: string[];
    searchQuery?: string | null;
    repoOnly?: boolean;
    limit?: number;
  }) =>
    send("raw", "query_recent_agent_sessions", {
      agent: args.agent,
      cwd: args.cwd,
      ownedSessionIds: args.ownedSessionIds,
      searchQuery: args.searchQuery ?? null,
      repoOnly: args.repoOnly ?? false,
      limit: args.limit ?? 50,
    }),
);
