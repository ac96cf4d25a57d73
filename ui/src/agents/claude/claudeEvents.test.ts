import { describe, expect, it } from "vitest";
import { applyClaudeEvent, COMPACTED_DETAIL, COMPACTED_TITLE, NO_COMPACTED_SUMMARY, type ClaudeEvent } from "./claudeEvents";
import type { RequestSetting } from "./claudeHistory";
import { initialConversation, type ClaudeConversation, type ClaudeEffect } from "./claudeState";
import { messageSent } from "./claudeTurn";
import { RATE_LIMIT_ERROR_TEXT } from "./errorText";
import {
  assistant,
  claudeEvent,
  CONVERSATION,
  delta,
  history,
  messageStart,
  permissionRequest,
  requestCancelled,
  result,
  sessionInit,
  toolResult,
  toolUse,
  turnStarted,
  userText,
  usage,
} from "./claudeFixtures.testSupport";

function play(events: ClaudeEvent[], start: ClaudeConversation = initialConversation(null), settings: RequestSetting[] = []) {
  let state = start;
  const effects: ClaudeEffect[] = [];
  events.forEach((event, index) => {
    const step = applyClaudeEvent(state, event, { now: 1_000 + index * 100, requestSettings: () => settings });
    state = step.state;
    effects.push(...step.effects);
  });
  return { state, effects };
}

const sent = (text: string, requestId?: string) => messageSent(initialConversation(null), { text, model: null, effort: "medium", now: 900, requestId });
const texts = (state: ClaudeConversation) => state.messages.map((message) => [message.role, message.text]);
const activityOf = (state: ClaudeConversation, id: string) => state.messages.find((message) => message.id === id)?.activity;

describe("a streamed reply", () => {
  const events = [sessionInit(), turnStarted(), messageStart("msg_1"), delta("Hel"), delta("lo"), assistant("msg_1", [{ type: "text", text: "Hello" }]), result("Hello")];

  it("grows one reply from its deltas, takes the full message and ends the turn without a second copy", () => {
    const { state, effects } = play(events, sent("Say hello"));
    expect(texts(state)).toEqual([
      ["user", "Say hello"],
      ["assistant", "Hello"],
    ]);
    expect(state.messages[1].id).toBe("msg_1");
    expect(state.sending).toBe(false);
    expect(state.conversationId).toBe(CONVERSATION);
    expect(state.commands).toEqual(["compact", "review"]);
    expect(state.sessionModel).toBe("claude-sonnet-4-5");
    expect(effects.filter((effect) => effect.kind !== "rateLimits").map((effect) => effect.kind)).toEqual(["conversationId", "turnStarted", "turnEnded"]);
  });

  it("shows the text as it streams, before the full message arrives", () => {
    const { state } = play(events.slice(0, 5), sent("Say hello"));
    expect(state.messages[1]).toMatchObject({ id: "msg_1", role: "assistant", text: "Hello", animate: true });
    expect(state.sending).toBe(true);
  });

  it("without a start event, the streamed reply takes the id of the message that completes it", () => {
    const { state } = play([delta("Hi"), assistant("msg_9", [{ type: "text", text: "Hi there" }])], sent("hey"));
    expect(state.messages.map((message) => [message.id, message.text])).toEqual([
      ["user-1", "hey"],
      ["msg_9", "Hi there"],
    ]);
  });

  it("adds the result text when no reply says it, and announces another view's request with it", () => {
    const { state, effects } = play([turnStarted(), messageStart("m"), delta("draft"), result("<vellumark-commit-message>{}</vellumark-commit-message>")], sent("Vellumark task: generate commit message\n", "req-1"));
    expect(texts(state).at(-1)).toEqual(["assistant", "<vellumark-commit-message>{}</vellumark-commit-message>"]);
    expect(effects).toContainEqual({ kind: "requestCompleted", requestId: "req-1", text: "<vellumark-commit-message>{}</vellumark-commit-message>" });
    expect(state.agentRequest).toBeNull();
  });

  it("answers another view's request with the streamed root text when the result carries none", () => {
    const { effects } = play([turnStarted(), messageStart("m"), delta("subject"), delta(" line"), result(null)], sent("task", "req-2"));
    expect(effects).toContainEqual({ kind: "requestCompleted", requestId: "req-2", text: "subject line" });
  });

  it("keeps a sub-agent's text in a reply of its own, labelled, and leaves the main turn running on its result", () => {
    const start = play([assistant("m0", [toolUse("toolu_a", "Agent", { description: "Explore", prompt: "Find the parser" })])], sent("go")).state;
    const { state, effects } = play(
      [delta("root "), delta("scan", "toolu_a"), delta("text"), result("sub done", { parent_tool_use_id: "toolu_a" })],
      start,
    );
    const replies = state.messages.filter((message) => message.role === "assistant");
    expect(replies.map((message) => [message.text, message.agent?.label ?? null])).toEqual([
      ["root text", null],
      ["scan", "Claude · Explore"],
    ]);
    expect(state.sending).toBe(true);
    expect(effects.map((effect) => effect.kind)).not.toContain("turnEnded");
  });

  it("labels a sub-agent it has no task for by its kind and the first letters of its id", () => {
    const event = assistant("s1", [{ type: "text", text: "report" }], { agent_id: "a1b2c3d4e5", attributionAgent: "Explore" });
    const { state, effects } = play([event], sent("go"));
    expect(state.messages[1].agent).toEqual({ provider: "claude", label: "Claude · Explore · a1b2c3" });
    expect(effects).toContainEqual({ kind: "transcriptRefresh" });
  });
});

describe("tool activities", () => {
  it("shows a command once its result is in, with its folder, reason and output, failed on an error", () => {
    const use = assistant("m1", [toolUse("toolu_1", "Bash", { command: "npm test", description: "Run tests", cwd: "/repo" })]);
    const waiting = play([use], sent("test")).state;
    expect(activityOf(waiting, "toolu_1")).toBeUndefined();
    const { state } = play([toolResult("toolu_1", [{ type: "text", text: "1 failed" }], true)], waiting);
    expect(activityOf(state, "toolu_1")).toEqual({ id: "toolu_1", kind: "command", command: "npm test", cwd: "/repo", reason: "Run tests", output: "1 failed", status: "failed" });
  });

  it.each([
    ["Edit", { file_path: "src/a.ts", old_string: "a\nb", new_string: "a\nb\nc\n" }, 4, 2],
    ["Write", { path: "notes.md", content: "one\ntwo" }, 2, 0],
  ])("counts the lines of a %s and reports its path for the turn", (name, input, additions, deletions) => {
    const { state, effects } = play([assistant("m1", [toolUse("toolu_e", name, input)]), toolResult("toolu_e", "ok")], sent("edit"));
    const path = (input as { file_path?: string; path?: string }).file_path ?? (input as { path: string }).path;
    expect(activityOf(state, "toolu_e")).toMatchObject({ kind: "fileChange", files: [{ path, additions, deletions }], status: "completed" });
    expect(state.reportedPaths).toEqual([path]);
    expect(effects).toContainEqual({ kind: "refreshFiles", activityId: "toolu_e" });
  });

  it("keeps a launched background task running until its notification reports it", () => {
    const launch = play(
      [assistant("m1", [toolUse("toolu_t", "Agent", { description: "Review", prompt: "Review the diff" })]), toolResult("toolu_t", "Async agent launched successfully.")],
      sent("review"),
    );
    expect(activityOf(launch.state, "toolu_t")).toMatchObject({ kind: "agent", status: "inProgress", detail: "Review the diff", agent: { label: "Claude · Review" } });
    expect(launch.effects).toContainEqual({ kind: "delegation", label: "Claude · Review", instruction: "Review the diff" });
    const done = play(
      [userText("<task-notification><tool-use-id>toolu_t</tool-use-id><status>completed</status><summary>Reviewed</summary><result>Looks fine</result></task-notification>")],
      launch.state,
    );
    expect(activityOf(done.state, "toolu_t")).toMatchObject({ status: "completed", summary: "Reviewed", output: "Looks fine" });
    expect(done.state.delegations.toolu_t.running).toBe(false);
  });

  it("makes a notification without a task id a background review", () => {
    const { state } = play([userText("<task-notification><summary>Nightly check</summary><system-reminder>All good</system-reminder></task-notification>")]);
    expect(state.messages[0].activity).toMatchObject({ kind: "backgroundReview", title: "Nightly check", output: "All good", status: "completed" });
  });

  it.each([
    [{ compact_metadata: { trigger: "auto", pre_tokens: 150000 } }, `Context before: ${(150000).toLocaleString()} tokens`],
    [{ compactMetadata: { preTokens: 2000, postTokens: 300 } }, `Context before: ${(2000).toLocaleString()} tokens\nContext after: ${(300).toLocaleString()} tokens`],
    [{}, NO_COMPACTED_SUMMARY],
  ])("adds a folded compaction card for a compact boundary (%j)", (extra, output) => {
    const { state } = play([claudeEvent("session/started", { data: { type: "system", subtype: "compact_boundary", uuid: "c1", ...extra } })]);
    expect(state.messages[0].activity).toEqual({ id: "c1", kind: "compaction", title: COMPACTED_TITLE, detail: COMPACTED_DETAIL, output, status: "completed", startsCollapsed: true });
  });
});

describe("requests", () => {
  it("turns a Bash request into an approval card with the command, waiting for the user", () => {
    const { state, effects } = play([permissionRequest("mcp-1-1", "Bash", { command: "rm -rf build", description: "Clean the build" })], sent("clean"));
    expect(state.pending).toHaveLength(1);
    expect(state.messages.at(-1)).toMatchObject({ id: "claude:mcp-1-1", role: "interaction" });
    expect(state.pending[0]).toMatchObject({
      id: "claude:mcp-1-1",
      kind: "approval",
      requestId: "mcp-1-1",
      title: "Approve Claude Bash",
      description: "Clean the build",
      command: "rm -rf build",
      details: [{ label: "Tool", value: "Bash" }],
    });
    expect(state.waitingSince).not.toBeNull();
    expect(effects.map((effect) => effect.kind)).not.toContain("respond");
  });

  it.each([
    ["a given title", "Read", { file_path: "/etc/hosts" }, { title: "Read hosts" }, "Read hosts", "Claude wants to read the file shown below.", [{ label: "Tool", value: "Read" }, { label: "Path", value: "/etc/hosts" }]],
    ["a reason", "Edit", { file_path: "a.ts" }, { decision_reason: "Outside the allowed folders" }, "Approve Claude Edit", "Outside the allowed folders", [{ label: "Tool", value: "Edit" }, { label: "Path", value: "a.ts" }]],
    ["a reason equal to the target", "Write", { file_path: "a.ts", description: "a.ts" }, {}, "Approve Claude Write", "Claude wants to write the file shown below.", [{ label: "Tool", value: "Write" }, { label: "Path", value: "a.ts" }]],
    ["a supplied description starting with cd", "Bash", { command: "ls" }, { description: "cd /x && ls" }, "Approve Claude Bash", "Claude wants to use Bash.", [{ label: "Tool", value: "Bash" }]],
    ["a URL", "WebFetch", { url: "https://example.com" }, { description: "Fetch the page" }, "Approve Claude WebFetch", "Fetch the page", [{ label: "Tool", value: "WebFetch" }, { label: "URL", value: "https://example.com" }]],
    ["no tool", "", {}, {}, "Approve Claude action", "Claude is waiting for permission to continue.", []],
  ])("words an approval with %s", (_case, tool, input, extra, title, description, details) => {
    const { state } = play([permissionRequest("r", tool, input, extra)]);
    expect(state.pending[0]).toMatchObject({ title, description, details });
  });

  it("asks the questions of AskUserQuestion", () => {
    const input = {
      questions: [
        { question: "Which database?", header: "Database", options: [{ label: "Postgres", description: "SQL" }, { label: "Redis" }], multiSelect: false },
        { question: "Which tests?", header: "Tests", options: [{ label: "unit" }, { label: "e2e" }], multiSelect: true },
      ],
    };
    const { state } = play([permissionRequest("q1", "AskUserQuestion", input)]);
    expect(state.pending[0]).toMatchObject({ kind: "input", title: "Claude is asking for input", description: "Answer the questions below to continue the turn." });
    expect(state.pending[0].questions).toEqual([
      { id: "Database", header: "Database", question: "Which database?", options: [{ label: "Postgres", description: "SQL" }, { label: "Redis" }], multiSelect: false },
      { id: "Tests", header: "Tests", question: "Which tests?", options: [{ label: "unit" }, { label: "e2e" }], multiSelect: true },
    ]);
  });

  it("allows a Read of an image the user attached here at once, without a card", () => {
    const start = sent("What is this?\n[Attached image: /tmp/shot.png]");
    const input = { file_path: "/tmp/shot.png" };
    const { state, effects } = play([permissionRequest("r1", "Read", input)], start);
    expect(state.pending).toEqual([]);
    expect(effects).toContainEqual({ kind: "respond", requestId: "r1", result: { behavior: "allow", updatedInput: input } });
    expect(play([permissionRequest("r2", "Read", { file_path: "/tmp/other.png" })], start).state.pending).toHaveLength(1);
  });

  it("closes a request Claude withdrew with its own line", () => {
    const waiting = play([permissionRequest("r1", "Bash", { command: "ls" })], sent("x")).state;
    const { state } = play([requestCancelled("r1")], waiting);
    expect(state.pending).toEqual([]);
    expect(state.messages.find((message) => message.id === "claude:r1")?.resolution).toBe("Cancelled by Claude.");
    expect(state.waitingSince).toBeNull();
  });
});

describe("failures and limits", () => {
  it("shows a 429 result as the rate-limit error and ends the turn", () => {
    const failure = result("API Error: 429 {\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\"}}", { is_error: true, subtype: "error_during_execution" });
    const { state, effects } = play([turnStarted(), failure], sent("x", "req"));
    expect(state).toMatchObject({ error: RATE_LIMIT_ERROR_TEXT, rateLimited: true, sending: false });
    expect(texts(state)).toEqual([["user", "x"]]);
    expect(effects).toContainEqual({ kind: "requestCompleted", requestId: "req", text: "" });
  });

  it.each([
    [claudeEvent("error", { conversationId: null, text: "Claude Code crashed" }), "Claude Code crashed"],
    [claudeEvent("turn/failed", { data: { error: { message: "Overloaded" } } }), "Overloaded"],
    [assistant("m", [{ type: "text", text: "API Error: Usage limit reached" }], { is_api_error_message: true }), RATE_LIMIT_ERROR_TEXT],
    [result(null, { is_error: true, subtype: "error_max_turns" }), "error_max_turns"],
  ])("takes the words of a failure event (%#)", (event, error) => {
    const { state } = play([event], sent("x"));
    expect(state.error).toBe(error);
    expect(state.sending).toBe(false);
    expect(state.messages.filter((message) => message.role === "assistant")).toEqual([]);
  });

  it("passes usage limits found in any event on", () => {
    const { effects } = play([usage({ five_hour: { utilization: 100, resets_at: "2030-01-01T00:00:00Z" }, seven_day: { utilization: 40, resets_at: 1893456000 } })]);
    const limits = effects.find((effect) => effect.kind === "rateLimits");
    expect(limits).toEqual({
      kind: "rateLimits",
      limits: {
        primary: { usedPercent: 100, resetsAt: 1893456000 },
        secondary: { usedPercent: 40, resetsAt: 1893456000 },
        windows: [
          { id: "five_hour", usedPercent: 100, resetsAt: 1893456000 },
          { id: "seven_day", usedPercent: 40, resetsAt: 1893456000 },
        ],
        planType: null,
      },
    });
  });
});

describe("sessions", () => {
  it("replaces the conversation with a resumed history, keeping waiting requests and the settings of sent messages", () => {
    const waiting = play([permissionRequest("r1", "Bash", { command: "ls" })], sent("live")).state;
    const items = [
      { id: "u1", role: "user", text: "Fix it" },
      { id: "a1", role: "assistant", text: "Fixed." },
      { id: null, role: "user", text: "Fix it" },
      { role: "activity", id: "c1", activityKind: "compaction", command: "Claude compacted session.", output: null, status: "completed" },
      { role: "activity", id: "toolu_1", command: "ls", cwd: null, reason: null, status: "completed", output: "a" },
      { role: "activity", id: "toolu_2", files: [{ path: "a.ts", additions: 2, deletions: 1 }], status: "completed" },
      { id: "h1", role: "assistant", text: "report", agentId: "abc", agentLabel: "Claude · abc", occurredAt: "2025-01-01T00:00:00Z" },
    ];
    const settings = [
      { text: "Fix it ", model: "claude-opus-4-1", effort: "high" },
      { text: "Fix it", model: null, effort: "low" },
    ];
    const { state, effects } = play([history(items)], waiting, settings);
    expect(state.messages.map((message) => message.id)).toEqual(["u1", "a1", "history-2", "c1", "toolu_1", "toolu_2", "h1", "claude:r1"]);
    expect(state.messages[0]).toMatchObject({ requestModel: "claude-opus-4-1", requestEffort: "high" });
    expect(state.messages[2]).toMatchObject({ requestModel: null, requestEffort: "low" });
    expect(state.messages[3].activity).toMatchObject({ kind: "compaction", output: "Claude did not provide a summary for this compaction.", startsCollapsed: true });
    expect(state.messages[6]).toMatchObject({ agent: { provider: "claude", label: "Claude · abc" }, observedAgentId: "abc", occurredAt: "2025-01-01T00:00:00Z" });
    expect(state.pending).toHaveLength(1);
    expect(effects).toContainEqual({ kind: "refreshFiles", activityId: "toolu_2" });
  });

  it("marks a scheduled turn and clears it when the session stops, ending the turn", () => {
    const scheduled = play([claudeEvent("schedule/changed", { data: { pending: true } })], sent("x")).state;
    expect(scheduled.scheduled).toBe(true);
    const { state } = play([claudeEvent("session/stopped", { data: {} })], scheduled);
    expect(state).toMatchObject({ scheduled: false, sending: false, sessionEnded: true });
  });
});
