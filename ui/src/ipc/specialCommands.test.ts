import { afterEach, describe, expect, it } from "vitest";
import { resetMutationQueue } from "./client";
import * as special from "./specialCommands";
import { setHostingRefresher, type HostingRefreshRequest } from "./hostingRefresh";
import { subscribeToolDiscovery, toolDiscoveryGeneration } from "./toolDiscovery";
import { setTransport } from "./transport";
import { installTestTransport, settle } from "./testTransport";

const SETTINGS = {
  claude: { enabled: true, executablePath: "" },
  codex: { enabled: false, executablePath: "" },
};

afterEach(() => {
  setTransport(undefined);
  setHostingRefresher(undefined);
  resetMutationQueue();
});

describe("wrapper defaults", () => {
  const cases: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
    ["fetch_all_remotes", () => special.fetchAllRemotes({ path: "/r" }), "fetch_all_remotes",
      { path: "/r", automatic: false, prune: true, tags: "normal" }],
    ["fetch_all_remotes given values", () => special.fetchAllRemotes({ path: "/r", automatic: true, prune: false, tags: "none" }),
      "fetch_all_remotes", { path: "/r", automatic: true, prune: false, tags: "none" }],
    ["query_hosting_pull_requests", () => special.queryHostingPullRequests(), "query_hosting_pull_requests",
      { after: null, organization: null, closed: false, search: null, authors: [], repository: null }],
    ["query_merged_pull_requests", () => special.queryMergedPullRequests("o/r"), "query_merged_pull_requests",
      { repository: "o/r", since: null, until: null, cursor: null }],
    ["query_merged_pull_requests with a window", () => special.queryMergedPullRequests("o/r", { since: "s", cursor: "c" }),
      "query_merged_pull_requests", { repository: "o/r", since: "s", until: null, cursor: "c" }],
    ["query_workflow_dispatch_definition", () => special.queryWorkflowDispatchDefinition({ repository: "o/r", workflowId: 3 }),
      "query_workflow_dispatch_definition", { repository: "o/r", workflowId: 3, reference: null }],
    ["query_claude_models", () => special.queryClaudeModels(), "query_claude_models", { executablePath: "" }],
    ["start_claude_session", () => special.startClaudeSession({ sessionId: "s", cwd: "/r" }), "start_claude_session",
      { sessionId: "s", cwd: "/r", resumeSessionId: null, sessionRecap: false, permissionMode: "auto", executablePath: null }],
    ["read_agent_session_messages", () => special.readAgentSessionMessages({ agent: "claude", sessionId: "s" }),
      "read_agent_session_messages", { agent: "claude", sessionId: "s", knownRevision: null, forceSubagentScan: false }],
    ["query_recent_agent_sessions", () => special.queryRecentAgentSessions({ agent: "codex", cwd: "/r", ownedSessionIds: [] }),
      "query_recent_agent_sessions", { agent: "codex", cwd: "/r", ownedSessionIds: [], searchQuery: null, repoOnly: false, limit: 50 }],
    ["query_tool_compatibility", () => special.queryToolCompatibility({ settings: SETTINGS }), "query_tool_compatibility",
      { settings: SETTINGS, refresh: false }],
    ["push_workflow_branch takes the checked plan", () => special.pushWorkflowBranch("/r", {
      contractVersion: 1, branch: "ci", remote: "origin", needsPush: true, head: "a".repeat(40), unpushedCommits: 1,
    }), "push_workflow_branch", { path: "/r", branch: "ci", remote: "origin", expectedHead: "a".repeat(40) }],
  ];
  it.each(cases)("%s", async (_name, call, command, args) => {
    const { calls } = installTestTransport(() => ({ contractVersion: 1 }));
    await call();
    expect(calls).toEqual([{ command, args }]);
  });
});

describe("wrappers with follow-up work", () => {
  it("a refreshing tool check raises the tool-discovery generation; a plain one does not", async () => {
    installTestTransport(() => ({}));
    const seen: number[] = [];
    const stop = subscribeToolDiscovery((generation) => seen.push(generation));
    const before = toolDiscoveryGeneration();
    await special.queryToolCompatibility({ settings: SETTINGS });
    await special.queryToolCompatibility({ settings: SETTINGS, refresh: true });
    stop();
    expect(seen).toEqual([before + 1]);
  });

  it("a failed refreshing tool check leaves the generation", async () => {
    installTestTransport(() => Promise.reject("gh failed"));
    const before = toolDiscoveryGeneration();
    await expect(special.queryToolCompatibility({ settings: SETTINGS, refresh: true })).rejects.toBe("gh failed");
    expect(toolDiscoveryGeneration()).toBe(before);
  });

  it("github_cli_available ignores a non-boolean answer", async () => {
    installTestTransport(() => "yes");
    await expect(special.githubCliAvailable()).resolves.toBeUndefined();
    installTestTransport(() => true);
    await expect(special.githubCliAvailable()).resolves.toBe(true);
  });

  it("the time format is asked once; unknown orders count as unknown", async () => {
    const { calls } = installTestTransport((command) => (command === "system_uses_24_hour_time" ? true : "dym"));
    const first = await special.querySystemTimeFormat();
    await special.querySystemTimeFormat();
    expect(first).toEqual({ uses24HourTime: true, dateOrder: null });
    expect(calls.map((call) => call.command)).toEqual(["system_uses_24_hour_time", "system_short_date_order"]);
  });

  const remotes = [
    { name: "a", fetchUrl: "git@github.com:one/a.git", pushUrl: null },
    { name: "a/b", fetchUrl: "https://github.com/two/ab.git", pushUrl: "git@github.com:two/ab-push.git" },
    { name: "mirrored", fetchUrl: "git@github.com:three/m.git", pushUrl: "file:///srv/mirror.git" },
  ];
  const pushed = (head: Record<string, unknown>) => ({ contractVersion: 1, repository: { remotes, head } });

  const refreshes: [string, () => Promise<unknown>, HostingRefreshRequest | null][] = [
    ["execute_push tries longer remote names first", () => special.executePush({
      path: "/r", expectedHead: "h1", expectedUpstream: "refs/remotes/a/b/c", mode: "normal",
    }), { provider: "github", repository: "two/ab-push", remote: "a/b", branches: [{ branch: "c", head: "h1" }] }],
    ["execute_push on the short remote", () => special.executePush({
      path: "/r", expectedHead: "h2", expectedUpstream: "a/main", mode: "normal",
    }), { provider: "github", repository: "one/a", remote: "a", branches: [{ branch: "main", head: "h2" }] }],
    ["push_branch sends HEAD's commit when HEAD is the branch", () => special.pushBranch({ path: "/r", branch: "dev", remote: "a" }),
      { provider: "github", repository: "one/a", remote: "a", branches: [{ branch: "dev", head: "c0" }] }],
    ["a push rewritten to a mirror refreshes the fetch URL's repository", () => special.pushBranch({ path: "/r", branch: "dev", remote: "mirrored" }),
      { provider: "github", repository: "three/m", remote: "mirrored", branches: [{ branch: "dev", head: "c0" }] }],
    ["force push of another branch sends no heads", () => special.forcePushBranchWithLease({ path: "/r", branch: "x", remote: "a" }),
      { provider: "github", repository: "one/a", remote: "a", branches: [] }],
  ];
  it.each(refreshes)("%s", async (_name, call, expected) => {
    installTestTransport(() => pushed({ kind: "branch", name: "dev", commit: "c0" }));
    const requests: HostingRefreshRequest[] = [];
    setHostingRefresher((request) => {
      requests.push(request);
      return Promise.reject(new Error("the cache failing never fails the push"));
    });
    await call();
    await settle();
    expect(requests).toEqual(expected ? [expected] : []);
  });

  it("no refresh for a remote that is not on GitHub", async () => {
    installTestTransport(() => ({ contractVersion: 1, repository: { remotes: [{ name: "o", fetchUrl: "https://gitlab.com/g/p.git" }], head: null } }));
    const requests: unknown[] = [];
    setHostingRefresher((request) => void requests.push(request));
    await special.pushBranch({ path: "/r", branch: "x", remote: "o" });
    expect(requests).toEqual([]);
  });
});
