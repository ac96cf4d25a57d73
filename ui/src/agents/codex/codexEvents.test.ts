import { describe, expect, it } from "vitest";
import type { Interaction } from "../conversation/conversationTypes";
import { RATE_LIMIT_ERROR_TEXT } from "../claude/errorText";
import { codexApprovalChoices, codexResolution, CANCEL_QUESTIONS_RESULT } from "./codexAnswers";
import { joinCodexDeltas } from "./codexDeltas";
import { applyCodexEvent, FALLBACK_ERROR, STOPPED_TEXT, type CodexEvent } from "./codexEvents";
import {
  askingReply,
  codexEvent,
  commandApproval,
  delegatedTask,
  delta,
  itemCompleted,
  itemStarted,
  modelList,
  outputDelta,
  planUpdated,
  rateLimits,
  serverRequest,
  skillsList,
  SUB_THREAD,
  subAgentActivity,
  THREAD,
  threadResumed,
  threadStarted,
  tokenUsage,
  turnCompleted,
  turnStarted,
} from "./codexFixtures.testSupport";
import { contextIndicator } from "./codexSettings";
import { initialCodexConversation, type CodexConversation, type CodexEffect } from "./codexState";
import { RATE_LIMIT_REACHED } from "./codexRateLimits";
import { stopAsked } from "./codexTurn";

const NOW = 1_700_000_000_000;
const env = (images: Record<string, string[]> = {}) => ({ now: NOW, storedImages: (text: string) => images[text] ?? [] });

function run(events: CodexEvent[], from: CodexConversation = initialCodexConversation(null), images: Record<string, string[]> = {}): { state: CodexConversation; effects: CodexEffect[] } {
  let state = from;
  const effects: CodexEffect[] = [];
  for (const event of events) {
    const step = applyCodexEvent(state, event, env(images));
    state = step.state;
    effects.push(...step.effects);
  }
  return { state, effects };
}

const sending = (): CodexConversation => ({ ...initialCodexConversation(THREAD), sending: true });

describe("a resumed thread", () => {
  const turns = [
    {
      id: "turn-1",
      items: [
        { type: "userMessage", id: "u1", content: [{ type: "text", text: "Fix the build" }, { type: "localImage", path: "/tmp/shot.png" }] },
        { type: "commandExecution", id: "c1", command: "cargo build", cwd: "/repo", aggregatedOutput: "error[E0308]", status: "failed" },
        { type: "fileChange", id: "f1", status: "completed", changes: [{ path: "src/lib.rs", kind: "update", diff: "--- a/src/lib.rs\n+++ b/src/lib.rs\n@@ -1,2 +1,2 @@\n-let a = 1;\n+let a = 2;\n context\n" }] },
        { type: "contextCompaction", id: "k1" },
        { type: "collabAgentToolCall", id: "d1", tool: "spawnAgent", prompt: "Check the tests", status: "interrupted", receiverThreadIds: ["thr_sub"], agentsStates: { thr_sub: { message: "Tests pass" } } },
        { type: "agentMessage", id: "a1", text: "Fixed." },
        { type: "agentMessage", id: "a2", text: "From the helper.", author: "workers/test_runner" },
      ],
    },
  ];

  it("rebuilds the conversation from the thread's turns and names the thread", () => {
    const before: CodexConversation = { ...initialCodexConversation(null), messages: [{ id: "old", role: "user", text: "gone" }], plan: { id: "plan-x", steps: [] } };
    const { state, effects } = run([threadResumed(turns)], before, { "Fix the build": ["/tmp/stored.png"] });
    expect(effects).toEqual([{ kind: "conversationId", id: THREAD }]);
    expect(state.threadId).toBe(THREAD);
    expect(state.sessionModel).toBe("gpt-5-codex");
    expect(state.sessionEffort).toBe("high");
    expect(state.plan).toBeNull();
    const shown = state.messages.map((message) => [message.id, message.role, message.text, message.agent?.label ?? null]);
    expect(shown).toEqual([
      ["u1", "user", "Fix the build\n[Attached image: /tmp/shot.png]\n[Attached image: /tmp/stored.png]", null],
      ["c1", "activity", "", null],
      ["f1", "activity", "", null],
      ["k1", "activity", "", null],
      ["d1", "activity", "", null],
      ["a1", "assistant", "Fixed.", null],
      ["a2", "assistant", "From the helper.", "Codex · test runner"],
    ]);
    const activity = (id: string) => state.messages.find((message) => message.id === id)?.activity;
    expect(activity("c1")).toMatchObject({ kind: "command", command: "cargo build", cwd: "/repo", output: "error[E0308]", status: "failed" });
    const file = activity("f1")?.files?.[0];
    expect(file).toMatchObject({ path: "src/lib.rs", additions: 1, deletions: 1 });
    expect(file?.hunks?.map((hunk) => [hunk.header, hunk.additions, hunk.deletions])).toEqual([["@@ -1,2 +1,2 @@", 1, 1]]);
    expect(activity("k1")).toMatchObject({ kind: "compaction", title: "Context compacted", detail: "Earlier conversation was summarized to make room for more work.", status: "completed" });
    expect(activity("k1")?.output).toBe("Compaction keeps a summary of earlier conversation so this session can continue. The compacted source text is not provided by Codex.");
    expect(activity("d1")).toMatchObject({ kind: "agent", summary: "Started a delegated task", output: "Tests pass", status: "failed", agentThreadIds: ["thr_sub"], agent: { provider: "codex", label: "Codex · Agent" } });
  });

  it("keeps the shown conversation when the resumed thread brings no turns", () => {
    const shown = run([threadStarted(), turnStarted("t1"), delta("t1", "m1", "Kept."), turnCompleted("t1")]).state;
    const { state } = run([threadResumed([])], shown);
    expect(state.messages.map((message) => message.text)).toEqual(["Kept."]);
  });

  it("keeps the requests still waiting below the rebuilt turns", () => {
    const waiting = run([threadStarted(), turnStarted("turn-2"), commandApproval(4, "turn-2")]).state;
    const { state } = run([threadResumed(turns)], waiting);
    expect(state.messages.at(-1)?.id).toBe("codex:4");
    expect(state.pending.map((interaction) => interaction.id)).toEqual(["codex:4"]);
  });

  it("reads an encrypted reply as absent and a thread of another agent as not the conversation's", () => {
    const { state, effects } = run([
      threadStarted(),
      threadResumed([{ id: "t", items: [{ type: "agentMessage", id: "x", content: [{ type: "text", text: "hidden" }, { type: "encrypted", data: "..." }] }] }]),
      codexEvent("thread/started", { threadId: "thr_other", data: { thread: { id: "thr_other" } } }),
    ]);
    expect(state.messages).toEqual([]);
    expect(state.threadId).toBe(THREAD);
    expect(effects).toEqual([{ kind: "conversationId", id: THREAD }]);
  });
});

describe("streamed replies", () => {
  it("keeps one reply per item, completed by the item's final text", () => {
    const { state } = run([threadStarted(), turnStarted("t1"), delta("t1", "m1", "Hel"), delta("t1", "m2", "Other"), delta("t1", "m1", "lo"), itemCompleted("t1", { type: "agentMessage", id: "m1", text: "Hello!" })]);
    expect(state.messages.map((message) => [message.id, message.text, message.streamId])).toEqual([
      ["m1", "Hello!", "m1"],
      ["m2", "Other", "m2"],
    ]);
  });

  it("joins a frame's deltas of one item into one event and keeps other events between them", () => {
    const joined = joinCodexDeltas([delta("t1", "m1", "a"), delta("t1", "m1", "b"), delta("t1", "m2", "c"), turnCompleted("t1"), delta("t1", "m1", "d")]);
    expect(joined.map((event) => [event.kind, event.itemId, event.text])).toEqual([
      ["item/agentMessage/delta", "m1", "ab"],
      ["item/agentMessage/delta", "m2", "c"],
      ["turn/completed", null, null],
      ["item/agentMessage/delta", "m1", "d"],
    ]);
  });

  it("marks what a stopped turn still writes as post-stop output", () => {
    const stopped = stopAsked(run([threadStarted(), turnStarted("t1")], sending()).state);
    const { state } = run([delta("t1", "m1", "late words")], stopped);
    expect(state.messages.find((message) => message.id === "m1")).toMatchObject({ text: "late words", postStop: true });
  });

  it("collects the root thread's text as the answer of another view's request, not a sub-agent's", () => {
    const asked = { ...sending(), agentRequest: { requestId: "r1", text: "" } };
    const { state, effects } = run([turnStarted("t1"), delta("t1", "m1", "feat: "), delta("t1", "s1", "noise", "thr_sub"), delta("t1", "m1", "add x"), turnCompleted("t1")], asked);
    expect(effects).toContainEqual({ kind: "requestCompleted", requestId: "r1", text: "feat: add x" });
    expect(state.messages.find((message) => message.id === "s1")?.agent).toEqual({ provider: "codex", label: "Codex · Agent" });
  });
});

describe("items of a turn", () => {
  it("shows a command as it runs, with its output appended, and as it ends", () => {
    const command = { type: "commandExecution", id: "c1", command: "npm test", cwd: "/repo", status: "inProgress" };
    const { state } = run([turnStarted("t1"), itemStarted("t1", command), outputDelta("t1", "c1", "ok 1\n"), outputDelta("t1", "c1", "ok 2\n"), itemCompleted("t1", { ...command, status: "completed", aggregatedOutput: "ok 1\nok 2\n" })], sending());
    expect(state.messages.map((message) => message.activity)).toEqual([{ id: "c1", kind: "command", command: "npm test", cwd: "/repo", output: "ok 1\nok 2\n", status: "completed" }]);
  });

  it("reports a file change's paths, and shows its card only while no turn baseline covers it", () => {
    const change = { type: "fileChange", id: "f1", status: "completed", changes: [{ path: "a.txt", diff: "@@ -0,0 +1 @@\n+x\n" }] };
    const tracked = run([itemCompleted("t1", change)], { ...sending(), trackingChanges: true }).state;
    expect(tracked.reportedPaths).toEqual(["a.txt"]);
    expect(tracked.messages).toEqual([]);
    const untracked = run([itemCompleted("t1", change)], sending()).state;
    expect(untracked.messages[0]?.activity).toMatchObject({ kind: "fileChange", files: [{ path: "a.txt", additions: 1, deletions: 0 }] });
  });

  it("shows a compaction while it runs and when it is done", () => {
    const running = run([itemStarted("t1", { type: "contextCompaction", id: "k" })], sending()).state;
    expect(running.messages[0]?.activity).toMatchObject({ title: "Compacting context", detail: "Codex is summarizing the conversation to free context space.", status: "inProgress" });
    const done = run([itemCompleted("t1", { type: "contextCompaction", id: "k" })], running).state;
    expect(done.messages[0]?.activity).toMatchObject({ title: "Context compacted", status: "completed" });
  });
});

describe("the turn", () => {
  it("interrupts a turn that starts after the user asked to stop, and says it stopped when it ends", () => {
    const stopping = stopAsked(sending());
    const started = run([turnStarted("t9")], stopping);
    expect(started.effects).toEqual([{ kind: "interrupt", turnId: "t9" }]);
    expect(started.state.stoppedTurnId).toBe("t9");
    const ended = run([turnCompleted("t9", { status: "interrupted" })], started.state);
    expect(ended.state.messages.filter((message) => message.role === "status").map((message) => message.text)).toEqual(["Stopping Codex turn…", STOPPED_TEXT]);
    expect(ended.state.sending).toBe(false);
    expect(ended.state.stopRequested).toBe(false);
  });

  it("starts working at the turn's start and ends at its completion, closing requests left open", () => {
    const { state, effects } = run([turnStarted("t1"), commandApproval(3, "t1"), turnCompleted("t1")], { ...initialCodexConversation(THREAD) });
    expect(effects.map((effect) => effect.kind)).toEqual(["turnStarted", "turnEnded"]);
    expect(state.pending).toEqual([]);
    expect(state.messages.find((message) => message.id === "codex:3")?.resolution).toBe("Cancelled.");
  });

  it("restarts after a turn during which a saved rule was taken back", () => {
    const { effects } = run([turnCompleted("t1")], { ...sending(), activeTurnId: "t1", restartAfterTurn: true });
    expect(effects).toContainEqual({ kind: "restart" });
  });

  it("leaves events of a sub-agent's thread out of the turn", () => {
    const { state, effects } = run([codexEvent("turn/started", { threadId: "thr_sub", turnId: "s1" })], initialCodexConversation(THREAD));
    expect(state.sending).toBe(false);
    expect(effects).toEqual([]);
  });

  it.each([
    ["a failed turn's error", turnCompleted("t1", { status: "failed", error: { message: "model overloaded" } }), "model overloaded"],
    ["a JSON text in the error", codexEvent("turn/failed", { data: { error: '{"message":"bad input"}' } }), "bad input"],
    ["a rate limit", codexEvent("error", { text: "429 Too Many Requests" }), RATE_LIMIT_ERROR_TEXT],
    ["an error without words", codexEvent("rpc/error", { data: { code: -32600 } }), FALLBACK_ERROR],
  ])("shows %s on the error line", (_name, event, shown) => {
    expect(run([event], sending()).state.error).toBe(shown);
  });
});

describe("plan and usage", () => {
  it("keeps the turn's plan card up to date and unpins it once every step is done", () => {
    const first = run([planUpdated("t1", [{ step: "Read", status: "completed" }, { step: "Write", status: "inProgress" }, { step: "Test", status: "pending" }])], sending()).state;
    expect(first.plan?.steps.map((step) => step.status)).toEqual(["completed", "inProgress", "pending"]);
    const done = run([planUpdated("t1", [{ step: "Read", status: "completed" }, { step: "Write", status: "completed" }, { step: "Test", status: "completed" }])], first).state;
    expect(done.plan).toBeNull();
    expect(done.messages.filter((message) => message.role === "plan").map((message) => message.plan?.length)).toEqual([3]);
  });

  it("takes the token usage and shows the context used of the window", () => {
    const { state } = run([tokenUsage({ total: { totalTokens: 51234 }, last: { inputTokens: 12500, totalTokens: 13000 }, modelContextWindow: 200000 })]);
    expect(state.tokenTotal).toBe(51234);
    expect(contextIndicator(state.contextUsed, state.contextWindow, undefined)).toEqual({ text: "Context 6%", title: "Context: 12.5k of 200k tokens used", remaining: 94 });
  });

  it("keeps the models and the enabled skills the session lists, and reloads skills when they change", () => {
    const { state, effects } = run([
      modelList([{ id: "gpt-5-codex", displayName: "GPT-5 Codex", supportedReasoningEfforts: [{ reasoningEffort: "high", description: "" }], defaultReasoningEffort: "high" }]),
      skillsList([{ cwd: "/repo", skills: [{ name: "review", path: "/s/review/SKILL.md", description: "Review", enabled: true }, { name: "off", path: "/s/off", enabled: false }] }]),
      codexEvent("skills/changed"),
    ]);
    expect(state.models.map((model) => [model.id, model.displayName, model.defaultReasoningEffort])).toEqual([["gpt-5-codex", "GPT-5 Codex", "high"]]);
    expect(state.skills).toEqual([{ id: "skill:/s/review/SKILL.md", name: "review", path: "/s/review/SKILL.md", description: "Review" }]);
    expect(effects).toEqual([{ kind: "refreshSkills" }]);
  });

  it("stores reported limits, errs on an exhausted window and clears that error once usage is back", () => {
    const exhausted = run([rateLimits({ primary: { usedPercent: 100, resetsAt: NOW / 1000 + 600 } })], sending());
    expect(exhausted.effects[0]?.kind).toBe("rateLimits");
    expect([exhausted.state.error, exhausted.state.rateLimited]).toEqual([RATE_LIMIT_REACHED, true]);
    const back = run([rateLimits({ primary: { usedPercent: 20, resetsAt: NOW / 1000 + 600 } })], exhausted.state);
    expect([back.state.error, back.state.rateLimited]).toEqual([null, false]);
  });
});

describe("requests", () => {
  const request = (event: CodexEvent): Interaction => run([event], sending()).state.pending[0];

  it("turns a command approval with a proposed rule into a card with the rule and the pattern button", () => {
    const interaction = request(commandApproval(12, "t1", { proposedExecpolicyAmendment: ["git", "status"] }));
    expect(interaction).toMatchObject({
      id: "codex:12",
      requestId: 12,
      kind: "approval",
      title: "Approve command execution",
      description: "Codex is waiting to run a command.",
      command: "git status --short",
      details: [{ label: "Native rule", value: "Command prefix: git status" }],
    });
    expect(codexApprovalChoices(interaction).map((choice) => [choice.label, choice.shortcut, choice.result])).toEqual([
      ["Approve once", 1, { decision: "accept" }],
      ["Approve session", 2, { decision: "acceptForSession" }],
      ["Always allow this command pattern", null, { decision: { acceptWithExecpolicyAmendment: { execpolicy_amendment: ["git", "status"] } } }],
      ["Reject", 3, { decision: "decline" }],
    ]);
  });

  it("offers one network button per proposed network rule and cuts a long command prefix", () => {
    const words = Array.from({ length: 200 }, () => "word");
    const interaction = request(commandApproval("r-2", "t1", { proposedExecpolicyAmendment: words, proposedNetworkPolicyAmendments: [{ host: "a.example" }, { host: "b.example" }] }));
    const rule = interaction.details[0].value;
    expect([rule.length, rule.endsWith("…"), rule.startsWith("Command prefix: word word")]).toEqual([598, true, true]);
    expect(codexApprovalChoices(interaction).filter((choice) => choice.label === "Always allow this network access").map((choice) => choice.result)).toEqual([
      { decision: { applyNetworkPolicyAmendment: { network_policy_amendment: { host: "a.example" } } } },
      { decision: { applyNetworkPolicyAmendment: { network_policy_amendment: { host: "b.example" } } } },
    ]);
  });

  it("asks for permissions with the agent's reason and without a session approval", () => {
    const interaction = request(serverRequest(5, "item/permissions/requestApproval", { threadId: THREAD, turnId: "t1", reason: "Needs network to fetch crates", permissions: { network: true } }));
    expect([interaction.title, interaction.description]).toEqual(["Codex requests additional permissions", "Needs network to fetch crates"]);
    expect(codexApprovalChoices(interaction).map((choice) => [choice.label, choice.shortcut, choice.result])).toEqual([
      ["Approve once", 1, { permissions: { network: true }, scope: "turn" }],
      ["Reject", 2, { permissions: {} }],
    ]);
  });

  it("asks its questions and pauses the working time while they wait", () => {
    const { state } = run(
      [serverRequest("q1", "item/tool/requestUserInput", { threadId: THREAD, turnId: "t1", questions: [{ id: "lang", header: "Language", question: "Which one?", options: [{ label: "Rust", description: "fast" }], isOther: true }] })],
      sending(),
    );
    expect(state.pending[0]).toMatchObject({ kind: "input", title: "Codex is asking for input", description: "Answer the questions below to continue the turn." });
    expect(state.pending[0]?.questions).toEqual([{ id: "lang", header: "Language", question: "Which one?", options: [{ label: "Rust", description: "fast" }], isOther: true }]);
    expect(state.waitingSince).toBe(NOW);
  });

  const approval: Interaction = { id: "codex:1", provider: "codex", kind: "approval", requestId: 1, title: "t", description: "", details: [], codexExecPolicyAmendment: ["git", "status"] };
  const permission: Interaction = { ...approval, permissions: { network: true } };
  const questions: Interaction = { ...approval, kind: "input", questions: [{ id: "a", header: "", question: "A?", options: [] }, { id: "b", header: "", question: "B?", options: [] }] };

  it.each([
    [questions, { answers: { a: { answers: ["yes"] }, b: { answers: ["no"] } } }, "Selected: yes, no"],
    [questions, CANCEL_QUESTIONS_RESULT, "Cancelled."],
    [approval, { decision: "acceptForSession" }, "Approved for this session."],
    [approval, { decision: { acceptWithExecpolicyAmendment: { execpolicy_amendment: ["git", "status"] } } }, "Always allow"],
    [approval, { decision: { applyNetworkPolicyAmendment: { network_policy_amendment: {} } } }, "Always allow"],
    [approval, { decision: "accept" }, "Approved once."],
    [permission, { permissions: { network: true }, scope: "turn" }, "Approved once."],
    [approval, { decision: "decline" }, "Rejected."],
    [permission, { permissions: {} }, "Rejected."],
    [approval, { decision: "cancel" }, "Response submitted."],
  ])("resolves %#: %j reads %j", (interaction, result, resolution) => {
    expect(codexResolution(interaction, result)).toBe(resolution);
  });
});

describe("replies of an app-server that numbers items per turn", () => {
  it("keeps the earlier turn's reply when the next turn's reply has the same item id", () => {
    const first = run([threadStarted(), turnStarted("t1"), delta("t1", "msg", "First."), itemCompleted("t1", { type: "agentMessage", id: "msg", text: "First." }), turnCompleted("t1")], sending()).state;
    const { state } = run([turnStarted("t2"), delta("t2", "msg", "Sec"), delta("t2", "msg", "ond."), itemCompleted("t2", { type: "agentMessage", id: "msg", text: "Second." }), turnCompleted("t2")], { ...first, sending: true });
    expect(state.messages.filter((message) => message.role === "assistant").map((message) => [message.id, message.text])).toEqual([
      ["msg", "First."],
      ["msg-t2", "Second."],
    ]);
  });

  it("keeps a completed reply that streamed nothing beside the earlier one", () => {
    const first = run([turnStarted("t1"), itemCompleted("t1", { type: "agentMessage", id: "msg", text: "One" }), turnCompleted("t1")], sending()).state;
    const { state } = run([turnStarted("t2"), itemCompleted("t2", { type: "agentMessage", id: "msg", text: "Two" })], { ...first, sending: true });
    expect(state.messages.map((message) => message.text)).toEqual(["One", "Two"]);
  });
});

describe("questions asked in a reply", () => {
  const questions = [{ title: "Run `npm test` first?", options: ["Yes", "No"] }];

  it.each([
    ["completing a streamed reply", [delta("t1", "a1", "Before I go on:"), itemCompleted("t1", askingReply("a1", "Before I go on:", questions))]],
    ["completing an unstreamed reply", [itemCompleted("t1", askingReply("a1", "Before I go on:", questions, "questions"))]],
    ["in a resumed thread", [threadResumed([{ id: "t1", items: [askingReply("a1", "Before I go on:", questions)] }])]],
  ])("are kept on the reply when %s", (_case, events) => {
    const { state } = run([threadStarted(), turnStarted("t1"), ...events]);
    expect(state.messages.map((message) => [message.id, message.text, message.turnId, message.asyncQuestions])).toEqual([["a1", "Before I go on:", "t1", questions]]);
  });

  it("leave a reply whose questions are all malformed as a plain reply", () => {
    const { state } = run([threadStarted(), turnStarted("t1"), itemCompleted("t1", askingReply("a1", "Hm.", [{ options: ["x"] }, "what?"]))]);
    expect(state.messages).toEqual([expect.objectContaining({ id: "a1", text: "Hm.", asyncQuestions: undefined })]);
  });
});

describe("delegated tasks and their sub-agents", () => {
  const labels = (state: CodexConversation) => state.messages.map((message) => [message.id, message.activity?.agent?.label ?? message.agent?.label ?? null, message.activity?.status ?? null]);
  const RUNNER = "Codex · test runner";

  it("names the task, the thread's text and its commands after the sub-agent, live, the text written before its name too", () => {
    const { state, effects } = run([
      threadStarted(),
      turnStarted("t1"),
      delta("t1", "early", "Starting.", SUB_THREAD),
      itemStarted("t1", delegatedTask("d1", "inProgress")),
      itemStarted("t1", subAgentActivity("s1", "inProgress")),
      delta("t1", "m1", "Running the tests.", SUB_THREAD),
      itemCompleted("t1", { type: "commandExecution", id: "c1", command: "npm test", status: "completed" }, SUB_THREAD),
      itemCompleted("t1", { type: "agentMessage", id: "m2", text: "Other agent.", author: "root/workers/linter-bot" }, SUB_THREAD),
      itemCompleted("t1", subAgentActivity("s1", "completed")),
      itemCompleted("t1", delegatedTask("d1", "completed", { agentsStates: { [SUB_THREAD]: { message: "All green" } } })),
      delta("t1", "o1", "Who am I?", "thr_unknown"),
      delta("t1", "r1", "Done.", THREAD),
    ]);
    expect(labels(state)).toEqual([
      ["early", RUNNER, null],
      ["d1", RUNNER, "completed"],
      ["m1", RUNNER, null],
      ["c1", RUNNER, "completed"],
      ["m2", "Codex · linter bot", null],
      ["o1", "Codex · Agent", null],
      ["r1", null, null],
    ]);
    expect(state.messages.find((message) => message.id === "d1")?.activity?.output).toBe("All green");
    expect(state.delegations[SUB_THREAD]).toEqual({ taskId: "d1", label: RUNNER, instruction: "Run the unit tests and report failures" });
    expect(effects.filter((effect) => effect.kind === "delegation")).toEqual([
      { kind: "delegation", label: RUNNER, instruction: "Run the unit tests and report failures" },
      { kind: "delegation", label: RUNNER, instruction: "Run the unit tests and report failures" },
    ]);
  });

  it("renames a thread's unnamed text and commands once, when its sub-agent tells its name, and no other thread's", () => {
    const before = run([
      threadStarted(),
      turnStarted("t1"),
      itemStarted("t1", delegatedTask("d1", "inProgress")),
      delta("t1", "early", "Looking around.", SUB_THREAD),
      itemCompleted("t1", { type: "commandExecution", id: "c0", command: "ls", status: "completed" }, SUB_THREAD),
      itemCompleted("t1", { type: "agentMessage", id: "m2", text: "Other agent.", author: "root/workers/linter-bot" }, SUB_THREAD),
      delta("t1", "o1", "Who am I?", "thr_unknown"),
    ]).state;
    expect(labels(before).map(([id, label]) => [id, label])).toEqual([
      ["d1", "Codex · Agent"],
      ["early", "Codex · Agent"],
      ["c0", "Codex · Agent"],
      ["m2", "Codex · linter bot"],
      ["o1", "Codex · Agent"],
    ]);
    const named = run([itemStarted("t1", subAgentActivity("s1", "inProgress"))], before).state;
    expect(labels(named).map(([id, label]) => [id, label])).toEqual([
      ["d1", RUNNER],
      ["early", RUNNER],
      ["c0", RUNNER],
      ["m2", "Codex · linter bot"],
      ["o1", "Codex · Agent"],
    ]);
    // A later report under another name renames nothing already named.
    const renamedAgain = run([itemCompleted("t1", subAgentActivity("s1", "completed", { agentPath: "root/workers/other" }))], named).state;
    expect(renamedAgain.messages.find((message) => message.id === "early")?.agent?.label).toBe(RUNNER);
  });

  it("takes the sub-agent's status over the task's until the task reports again", () => {
    const running = run([threadStarted(), turnStarted("t1"), itemCompleted("t1", delegatedTask("d1", "completed")), itemStarted("t1", subAgentActivity("s1", "inProgress"))]).state;
    expect(labels(running)).toEqual([["d1", RUNNER, "inProgress"]]);
    const failed = run([itemCompleted("t1", subAgentActivity("s1", "failed"))], running).state;
    expect(labels(failed)).toEqual([["d1", RUNNER, "failed"]]);
  });

  it("keeps the task's own instruction for a sub-agent that gives none, and names a task whose sub-agent reported first", () => {
    const { state } = run([
      threadStarted(),
      turnStarted("t1"),
      itemStarted("t1", subAgentActivity("s1", "inProgress", { instruction: undefined })),
      itemStarted("t1", delegatedTask("d1", "inProgress", { tool: "followupTask" })),
    ]);
    expect(labels(state)).toEqual([["d1", RUNNER, "inProgress"]]);
    expect(state.messages[0]?.activity?.summary).toBe("Sent a follow-up task");
    expect(state.delegations[SUB_THREAD]?.instruction).toBe("Check the tests");
  });

  it("names the task after its sub-agent when a resumed thread is rebuilt, and labels the thread's later text", () => {
    const turns = [{ id: "t1", items: [delegatedTask("d1", "completed"), subAgentActivity("s1", "completed"), { type: "agentMessage", id: "a1", text: "Delegated." }] }];
    const { state } = run([threadResumed(turns), turnStarted("t2"), delta("t2", "m1", "Back again.", SUB_THREAD)]);
    expect(labels(state)).toEqual([
      ["d1", RUNNER, "completed"],
      ["a1", null, null],
      ["m1", RUNNER, null],
    ]);
    expect(state.delegations[SUB_THREAD]).toEqual({ taskId: "d1", label: RUNNER, instruction: "Run the unit tests and report failures" });
  });
});
