import { describe, expect, it } from "vitest";
import type { AgentSessionSummary, PinnedAgentSession } from "../workspace/agentWorkspaceTypes";
import type { AgentSessionActivityRecord } from "./activityRecords";
import {
  earlierConversationsQuery,
  ownedConversationIds,
  queryEarlierConversations,
  runLimited,
  type EarlierConversationsRequest,
  type KnownConversations,
  type RecentAgentSessionsQuery,
} from "./earlierConversations";

const EMPTY = "/home/u/.local/share/com.vellumark.desktop/empty-agent-origin";
const isEmptyOrigin = (path: string) => /com\.vellumark\.desktop[/\\]empty-agent-origin[/\\]?$/i.test(path);
const NUL = "\u0000";

const summary = (id: string, extra: Partial<AgentSessionSummary> = {}): AgentSessionSummary => ({
  id,
  title: `title ${id}`,
  lastMessage: "",
  origin: "/repo",
  updatedAt: 1_000,
  owned: false,
  ...extra,
});
const activity = (sessionId: string, extra: Partial<AgentSessionActivityRecord> = {}): AgentSessionActivityRecord => ({
  agent: "claude",
  sessionId,
  repositoryPath: "/repo",
  emptyOrigin: false,
  updatedAt: 500,
  title: "",
  lastMessage: "",
  ...extra,
});
const pin = (agentSessionId: string): PinnedAgentSession => ({ repositoryPath: "/repo", sessionId: 1, agent: "claude", agentSessionId });

const known = (extra: Partial<KnownConversations> = {}): KnownConversations => ({
  aliases: {},
  pins: [],
  rememberedSessions: {},
  history: {},
  activity: [],
  isEmptyOrigin,
  ...extra,
});
const request = (extra: Partial<EarlierConversationsRequest> = {}): EarlierConversationsRequest => ({
  agent: "claude",
  cwd: "/repo",
  searchQuery: "",
  repoOnly: false,
  limit: 20,
  ...extra,
});

// A backend that answers from a fixed store: the main query by title, an id query by id.
function backend(store: AgentSessionSummary[]) {
  const calls: RecentAgentSessionsQuery[] = [];
  const query = async (args: RecentAgentSessionsQuery) => {
    calls.push(args);
    const needle = args.searchQuery?.toLowerCase() ?? "";
    return store.filter((entry) => !needle || entry.id === args.searchQuery || entry.title.toLowerCase().includes(needle));
  };
  return { calls, query };
}

const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe("querying earlier conversations", () => {
  it("A search for an alias text finds conversations whose backend titles do not contain it", async () => {
    const { calls, query } = backend([summary("a1", { title: "Refactor parser" }), summary("b2", { title: "Other" })]);
    const list = await queryEarlierConversations(
      request({ searchQuery: "Login" }),
      known({ aliases: { [`/repo${NUL}claude${NUL}a1`]: "Fix login flow", [`/repo${NUL}codex${NUL}b2`]: "login too" } }),
      query,
    );
    expect(ids(list)).toEqual(["a1"]);
    expect(list[0]).toMatchObject({ title: "Refactor parser", alias: "Fix login flow" });
    // The Codex alias is not this agent's.
    expect(calls.map((call) => call.searchQuery)).toEqual(["Login", "a1"]);
  });

  it("sends the search text trimmed, the filter, the limit and every owned id", async () => {
    const { calls, query } = backend([]);
    await queryEarlierConversations(
      request({ searchQuery: "  fix ", repoOnly: true, limit: 40 }),
      known({
        ownedSessionIds: ["given"],
        rememberedSessions: { "/repo": { claude: { id: "mine", ownedByVellumark: true } }, "/other": { claude: { id: "followed", ownedByVellumark: false } } },
        history: { "/repo": { claude: ["old"], codex: ["codex-only"] } },
      }),
      query,
    );
    expect(calls).toEqual([{ agent: "claude", cwd: "/repo", ownedSessionIds: ["given", "mine", "old"], searchQuery: "fix", repoOnly: true, limit: 40 }]);
  });

  it("asks with no search text when the box is blank", async () => {
    const { calls, query } = backend([]);
    await queryEarlierConversations(request({ searchQuery: "   " }), known({ aliases: { [`/repo${NUL}claude${NUL}x`]: "x" } }), query);
    expect(calls.map((call) => call.searchQuery)).toEqual([null]);
  });

  it("runs at most four queries at once", async () => {
    let running = 0;
    let most = 0;
    const aliases = Object.fromEntries(Array.from({ length: 9 }, (_, index) => [`/repo${NUL}claude${NUL}s${index}`, `task ${index}`]));
    const query = async (args: RecentAgentSessionsQuery) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, 1));
      running -= 1;
      return args.searchQuery === "task" ? [] : [summary(args.searchQuery ?? "")];
    };
    const list = await queryEarlierConversations(request({ searchQuery: "task" }), known({ aliases }), query);
    expect(most).toBe(4);
    expect(list).toHaveLength(9);
  });

  it("rejects when the main query fails and drops only the id whose query fails", async () => {
    const aliases = { [`/repo${NUL}claude${NUL}good`]: "fix a", [`/repo${NUL}claude${NUL}bad`]: "fix b" };
    const failing = async (args: RecentAgentSessionsQuery) => {
      if (args.searchQuery === "bad") throw "store unreadable";
      return args.searchQuery === "good" ? [summary("good")] : [];
    };
    expect(ids(await queryEarlierConversations(request({ searchQuery: "fix" }), known({ aliases }), failing))).toEqual(["good"]);
    await expect(queryEarlierConversations(request(), known(), async () => Promise.reject("no store"))).rejects.toBe("no store");
  });

  it("merges the answers by id and keeps only the id an id query asked for", async () => {
    const query = async (args: RecentAgentSessionsQuery) =>
      args.searchQuery === "a" ? [summary("mentions-a"), summary("a", { title: "second copy" })] : [summary("a", { title: "first" }), summary("a")];
    const list = await queryEarlierConversations(request({ searchQuery: "fi" }), known({ aliases: { [`/repo${NUL}claude${NUL}a`]: "fix" } }), query);
    expect(list.map((entry) => [entry.id, entry.title])).toEqual([["a", "first"]]);
  });
});

describe("known conversations the backend did not return", () => {
  const activityList = [
    activity("named", { updatedAt: 900, title: "Activity title" }),
    activity("titled", { updatedAt: 800, title: "Fix tests", lastMessage: "All green" }),
    activity("bare", { updatedAt: 700 }),
    activity("elsewhere", { updatedAt: 600, repositoryPath: "/other" }),
    activity("codex", { agent: "codex", updatedAt: 650 }),
    activity("no-origin", { updatedAt: 400, repositoryPath: EMPTY, emptyOrigin: true }),
  ];
  const context = known({
    activity: activityList,
    aliases: { [`/repo${NUL}claude${NUL}named`]: "My alias" },
    rememberedSessions: { [EMPTY]: { claude: { id: "remembered-empty", ownedByVellumark: true } }, "/repo": { claude: { id: "remembered-repo" } } },
    history: { [`${EMPTY}/`]: { claude: ["history-empty"] } },
  });

  it.each([
    [
      "all of them, titled by alias, activity title or kind",
      {},
      [
        ["named", "My alias"],
        ["titled", "Fix tests"],
        ["bare", "Conversation"],
        ["elsewhere", "Conversation"],
        ["no-origin", "Conversation without origin"],
        ["remembered-empty", "Conversation without origin"],
        ["history-empty", "Conversation without origin"],
      ],
    ],
    ["only those of this repository", { repoOnly: true }, [["named", "My alias"], ["titled", "Fix tests"], ["bare", "Conversation"]]],
    [
      "only the empty origin's own when the tab has one, whatever the trailing separator",
      { repoOnly: true, cwd: EMPTY },
      [
        ["no-origin", "Conversation without origin"],
        ["remembered-empty", "Conversation without origin"],
        ["history-empty", "Conversation without origin"],
      ],
    ],
    ["a search on the alias", { searchQuery: "my ALIAS" }, [["named", "My alias"]]],
    ["a search on the last message", { searchQuery: "green" }, [["titled", "Fix tests"]]],
    ["a search on the id", { searchQuery: "history-EMPTY" }, [["history-empty", "Conversation without origin"]]],
  ])("%s", async (_name, change, expected) => {
    const list = await queryEarlierConversations(request(change), context, async () => []);
    expect(list.map((entry) => [entry.id, entry.title])).toEqual(expected);
  });

  it("marks empty-origin and owned conversations", async () => {
    const list = await queryEarlierConversations(request({ repoOnly: true, cwd: EMPTY }), context, async () => []);
    expect(list.map((entry) => [entry.id, entry.emptyOrigin, entry.owned, entry.origin])).toEqual([
      ["no-origin", true, false, EMPTY],
      ["remembered-empty", true, true, EMPTY],
      ["history-empty", true, true, `${EMPTY}/`],
    ]);
  });
});

describe("completing and ordering the answers", () => {
  it("takes newer activity times, the activity path as origin and the empty-origin flag", async () => {
    const query = async () => [
      summary("stale", { updatedAt: 100, origin: null }),
      summary("fresh", { updatedAt: 5_000 }),
      summary("no-origin", { updatedAt: 50, origin: EMPTY }),
    ];
    const list = await queryEarlierConversations(
      request(),
      known({ activity: [activity("stale", { updatedAt: 9_000, repositoryPath: "/from-activity" }), activity("fresh", { updatedAt: 10 })] }),
      query,
    );
    expect(list.map((entry) => [entry.id, entry.updatedAt, entry.origin, entry.emptyOrigin])).toEqual([
      ["stale", 9_000, "/from-activity", false],
      ["fresh", 5_000, "/repo", false],
      ["no-origin", 50, EMPTY, true],
    ]);
  });

  it("puts pinned conversations first, then the newest, and cuts to the limit", async () => {
    const query = async () => [summary("a", { updatedAt: 1 }), summary("b", { updatedAt: 3 }), summary("c", { updatedAt: 2 }), summary("d", { updatedAt: 4 })];
    const pins = [pin("a"), { ...pin("c"), agent: "codex" as const }];
    const list = await queryEarlierConversations(request({ limit: 3 }), known({ pins }), query);
    expect(list.map((entry) => [entry.id, entry.pinned])).toEqual([
      ["a", true],
      ["d", false],
      ["b", false],
    ]);
  });

  it("counts an id of the history as owned even when the backend says otherwise", async () => {
    const list = await queryEarlierConversations(request(), known({ history: { "/repo": { claude: ["x"] } } }), async () => [summary("x")]);
    expect(list[0].owned).toBe(true);
  });

  it("prefers the alias stored under the conversation's own origin", async () => {
    const aliases = { [`/elsewhere${NUL}claude${NUL}x`]: "Elsewhere", [`/repo${NUL}claude${NUL}x`]: "Here" };
    const list = await queryEarlierConversations(request(), known({ aliases }), async () => [summary("x")]);
    expect(list[0].alias).toBe("Here");
  });
});

describe("the list's query with the known state", () => {
  it("reads the known state at each call and passes the activity list", async () => {
    let aliases: Record<string, string> = {};
    const run = earlierConversationsQuery(() => ({ aliases, pins: [], rememberedSessions: {}, history: {}, isEmptyOrigin }), async () => []);
    aliases = { [`/repo${NUL}claude${NUL}s`]: "Named later" };
    const list = await run(request(), [activity("s")]);
    expect(list.map((entry) => entry.title)).toEqual(["Named later"]);
  });
});

describe("running tasks with a limit", () => {
  it("answers in task order whatever order they finish in", async () => {
    const delays = [5, 1, 3];
    const results = await runLimited(
      delays.map((delay, index) => () => new Promise<number>((resolve, reject) => setTimeout(() => (index === 1 ? reject("x") : resolve(index)), delay))),
      2,
    );
    expect(results).toEqual([
      { status: "fulfilled", value: 0 },
      { status: "rejected", reason: "x" },
      { status: "fulfilled", value: 2 },
    ]);
  });
});

describe("owned ids", () => {
  it("joins the given, remembered owned and history ids once each", () => {
    expect(
      ownedConversationIds("codex", {
        ownedSessionIds: ["a"],
        rememberedSessions: { "/r": { codex: { id: "a", ownedByVellumark: true }, claude: { id: "c", ownedByVellumark: true } } },
        history: { "/r": { codex: ["b", "a"] } },
      }),
    ).toEqual(["a", "b"]);
  });
});
