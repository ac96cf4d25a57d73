import { describe, expect, it } from "vitest";
import { backendFailure } from "../../ipc/backendFailure.testSupport";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { statusEntry } from "../conversation/turnChanges.testSupport";
import { isInteraction } from "../requests/promptRequests";
import { agentMessage } from "../transcript/transcriptMessages.testSupport";
import { claudeApprovalChoices } from "./claudeAnswers";
import { assistant, claudeEvent, CONVERSATION, delta, history, messageStart, permissionRequest, result, sessionInit, turnStarted } from "./claudeFixtures.testSupport";
import { FakeClaudeWorld, settle, startedRuntime } from "./fakeClaudeRuntime.testSupport";
import { DISABLED_TEXT } from "./readOnlyMode";
import {
  AGENT_REQUEST_ACCEPTED_EVENT,
  AGENT_REQUEST_COMPLETED_EVENT,
  CANCEL_AGENT_REQUEST_EVENT,
  SEND_TO_TERMINAL_EVENT,
} from "../../shell/windowEvents";

const commitRequest = (requestId: string) => ({
  repositoryPath: "/repo",
  target: "side",
  text: "Vellumark task: generate commit message\nStaged files: 2",
  agent: "claude",
  agentTabId: 7,
  requestId,
  requestOptions: { effort: "low", modelPreference: "economy" },
});

describe("starting a Claude tab", () => {
  it("listens before it starts a new session in the conversation's folder", async () => {
    const world = new FakeClaudeWorld();
    await startedRuntime(world);
    expect(world.listenedBeforeStart).toBe(true);
    expect(world.named("queryAgentSessionExists")).toEqual([]);
    expect(world.named("startClaudeSession")).toEqual([
      { sessionId: "claude-7", cwd: "/repo", resumeSessionId: null, sessionRecap: false, permissionMode: "auto", executablePath: "/usr/bin/claude" },
    ]);
    expect(world.named("queryClaudeModels")).toEqual(["/usr/bin/claude"]);
  });

  it("resumes a known conversation after asking that it exists, then reads its transcript", async () => {
    const world = new FakeClaudeWorld();
    await startedRuntime(world, { conversationId: CONVERSATION });
    expect(world.calls.map((call) => call.name).filter((name) => name !== "queryClaudeModels")).toEqual(["queryAgentSessionExists", "startClaudeSession", "readAgentSessionMessages"]);
    expect(world.named("queryAgentSessionExists")).toEqual([{ agent: "claude", cwd: "/repo", sessionId: CONVERSATION }]);
    expect(world.named("startClaudeSession")[0]).toMatchObject({ resumeSessionId: CONVERSATION });
  });

  it("tells the workspace about a conversation that is gone and starts nothing", async () => {
    const world = new FakeClaudeWorld();
    world.answers.queryAgentSessionExists = false;
    await startedRuntime(world, { conversationId: CONVERSATION });
    expect(world.missingReported).toBe(1);
    expect(world.named("startClaudeSession")).toEqual([]);
  });

  it("without an executable shows the disabled error and keeps the saved conversation readable", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world, { executablePath: null, conversationId: CONVERSATION });
    expect(world.named("startClaudeSession")).toEqual([]);
    expect(runtime.getSnapshot().conversation.error).toBe(DISABLED_TEXT);
    expect(runtime.getSnapshot().readOnly?.kind).toBe("disabled");
    expect(runtime.getSnapshot().models).toEqual([]);
    expect(runtime.submit("hello")).toBe("ignored");
  });

  it("shows Active default only when the model list cannot be read", async () => {
    const world = new FakeClaudeWorld();
    world.answers.queryClaudeModels = new Error("unknown command query_claude_models");
    const runtime = await startedRuntime(world);
    expect(runtime.getSnapshot().models).toEqual([]);
  });
});

describe("sending", () => {
  it("queues a message while the session starts and sends it with the settings once it has started", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("startClaudeSession");
    const runtime = await startedRuntime(world);
    expect(runtime.submit("first")).toBe("queued");
    expect(runtime.getSnapshot().queue.map((message) => message.text)).toEqual(["first"]);
    await world.release("startClaudeSession");
    expect(world.named("sendClaudeTurn")).toEqual([{ sessionId: "claude-7", text: "first", options: { model: null, effort: "medium", permissionMode: "auto" } }]);
    expect(runtime.getSnapshot().queue).toEqual([]);
    expect(runtime.getSnapshot().conversation.messages[0]).toMatchObject({ role: "user", text: "first", requestModel: null, requestEffort: "medium" });
  });

  it("reports the conversation id only once the user has sent a turn", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    world.emit(sessionInit());
    expect(world.reported).toEqual([]);
    runtime.submit("hi");
    await settle();
    expect(world.reported).toEqual([CONVERSATION]);
  });

  it("applies streamed text once per animation frame", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("hi");
    await settle();
    world.emit(turnStarted());
    world.emit(messageStart("m1"));
    let publishes = 0;
    runtime.subscribe(() => (publishes += 1));
    world.emit(delta("a"));
    world.emit(delta("b"));
    expect(runtime.getSnapshot().conversation.messages.map((message) => message.role)).toEqual(["user"]);
    world.runFrame();
    expect(publishes).toBe(1);
    expect(runtime.getSnapshot().conversation.messages.at(-1)?.text).toBe("ab");
    world.emit(delta("c"));
    world.emit(assistant("m1", [{ type: "text", text: "abcd" }]));
    expect(runtime.getSnapshot().conversation.messages.at(-1)?.text).toBe("abcd");
  });

  it("shows a send failure and ends the turn", async () => {
    const world = new FakeClaudeWorld();
    world.answers.sendClaudeTurn = new Error("Claude session is not running");
    const runtime = await startedRuntime(world);
    runtime.submit("hi");
    await settle();
    expect(runtime.getSnapshot().conversation).toMatchObject({ sending: false, error: "Claude session is not running" });
  });
});

describe("requests of other views", () => {
  it("takes a request delivered twice (the column resends until it hears the accept) as one turn", async () => {
    const world = new FakeClaudeWorld();
    await startedRuntime(world);
    world.sendWindow(SEND_TO_TERMINAL_EVENT, commitRequest("req-1"));
    world.sendWindow(SEND_TO_TERMINAL_EVENT, commitRequest("req-1"));
    await settle();
    expect(world.windowEvents(AGENT_REQUEST_ACCEPTED_EVENT)).toEqual([{ requestId: "req-1" }, { requestId: "req-1" }]);
    expect(world.named("sendClaudeTurn")).toEqual([
      { sessionId: "claude-7", text: "Vellumark task: generate commit message\nStaged files: 2", options: { model: "claude-haiku-4-5", effort: "low", permissionMode: "auto" } },
    ]);
  });

  it("announces the answer when the turn completes, preferring the result's text", async () => {
    const world = new FakeClaudeWorld();
    await startedRuntime(world);
    world.sendWindow(SEND_TO_TERMINAL_EVENT, commitRequest("req-1"));
    await settle();
    world.emit(turnStarted());
    world.emit(messageStart("m1"));
    world.emit(delta("partial"));
    world.emit(result("<vellumark-commit-message>{\"subject\":\"Fix\"}</vellumark-commit-message>"));
    expect(world.windowEvents(AGENT_REQUEST_COMPLETED_EVENT)).toEqual([{ requestId: "req-1", text: '<vellumark-commit-message>{"subject":"Fix"}</vellumark-commit-message>' }]);
  });

  it.each([
    ["another tab", { agentTabId: 8 }],
    ["Codex", { agent: "codex" }],
    ["a terminal", { target: "terminal" }],
    ["blank text", { text: "  " }],
  ])("leaves a request for %s alone", async (_case, change) => {
    const world = new FakeClaudeWorld();
    await startedRuntime(world);
    world.sendWindow(SEND_TO_TERMINAL_EVENT, { ...commitRequest("req-1"), ...change });
    await settle();
    expect(world.windowEvents(AGENT_REQUEST_ACCEPTED_EVENT)).toEqual([]);
    expect(world.named("sendClaudeTurn")).toEqual([]);
  });

  it("drops a cancelled request from the queue, and stops the turn that answers it", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("mine");
    await settle();
    world.sendWindow(SEND_TO_TERMINAL_EVENT, commitRequest("queued-req"));
    expect(runtime.getSnapshot().queue).toHaveLength(1);
    world.sendWindow(CANCEL_AGENT_REQUEST_EVENT, { repositoryPath: "/repo", agent: "claude", agentTabId: 7, requestId: "queued-req" });
    expect(runtime.getSnapshot().queue).toEqual([]);
    expect(world.named("interruptClaudeTurn")).toEqual([]);
    world.emit(result("done"));
    world.sendWindow(SEND_TO_TERMINAL_EVENT, commitRequest("running-req"));
    await settle();
    world.sendWindow(CANCEL_AGENT_REQUEST_EVENT, { repositoryPath: "/repo", agent: "claude", agentTabId: 7, requestId: "running-req" });
    await settle();
    expect(world.named("interruptClaudeTurn")).toEqual([{ sessionId: "claude-7" }]);
  });
});

describe("stopping a turn", () => {
  it("interrupts, says so, and starts a fresh session resuming the conversation", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("interruptClaudeTurn");
    const runtime = await startedRuntime(world);
    runtime.submit("long job");
    await settle();
    world.emit(sessionInit());
    world.emit(turnStarted());
    void runtime.stop();
    await settle();
    const statusTexts = () => runtime.getSnapshot().conversation.messages.filter((message) => message.role === "status").map((message) => message.text);
    expect(statusTexts()).toEqual(["Stopping Claude turn…"]);
    await world.release("interruptClaudeTurn");
    expect(statusTexts()).toEqual(["Claude turn stopped."]);
    expect(runtime.getSnapshot().conversation.sending).toBe(false);
    expect(world.named("startClaudeSession")).toHaveLength(2);
    expect(world.named("startClaudeSession")[1]).toMatchObject({ resumeSessionId: CONVERSATION });
    expect(world.statuses.at(-1)).toBe("completed");
  });
});

describe("answering requests", () => {
  async function waiting() {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("clean up");
    await settle();
    world.emit(turnStarted());
    world.emit(permissionRequest("mcp-1-1", "Bash", { command: "rm -rf build" }));
    return { world, runtime, interaction: runtime.getSnapshot().conversation.pending[0] };
  }

  it.each([
    [0, '{"behavior":"allow"}', "Approved once."],
    [1, '{"behavior":"allow","sessionPermission":true}', "Approved for this session."],
    [2, '{"behavior":"deny","message":"Rejected by user."}', "Rejected."],
  ])("sends choice %s as %s and shows %j", async (index, payload, resolution) => {
    const { world, runtime, interaction } = await waiting();
    await runtime.answer(interaction, claudeApprovalChoices(interaction)[index].result);
    const [sent] = world.named("respondClaudeRequest") as { sessionId: string; requestId: string; result: unknown }[];
    expect([sent.sessionId, sent.requestId, JSON.stringify(sent.result)]).toEqual(["claude-7", "mcp-1-1", payload]);
    expect(runtime.getSnapshot().conversation.messages.find((message) => message.id === interaction.id)?.resolution).toBe(resolution);
    expect(runtime.getSnapshot().conversation.pending).toEqual([]);
  });

  it("publishes the first waiting request to the column and withdraws it once answered", async () => {
    const { world, runtime, interaction } = await waiting();
    const published = world.prompts.at(-1);
    expect(published && isInteraction(published) ? [published.id, published.inlineVisible] : null).toEqual([interaction.id, false]);
    runtime.setInlineVisible(interaction.id, true);
    expect(world.prompts.at(-1)?.inlineVisible).toBe(true);
    expect(world.statuses.at(-1)).toBe("attention");
    const request = world.prompts.at(-1);
    if (!request || !isInteraction(request)) throw new Error("no request");
    await request.onResolve({ behavior: "allow" });
    expect(world.prompts.at(-1)).toBeNull();
    expect(world.statuses.at(-1)).toBe("running");
  });

  it("keeps a request whose answer failed pending, with the error, and fails the notification's answer", async () => {
    const { world, runtime, interaction } = await waiting();
    world.answers.respondClaudeRequest = new Error("Claude permission bridge is not connected");
    await expect(runtime.answer(interaction, { behavior: "allow" })).rejects.toBe("Claude permission bridge is not connected");
    expect(runtime.getSnapshot().conversation.pending).toHaveLength(1);
    expect(runtime.getSnapshot().answerErrors[interaction.id]).toBe("Claude permission bridge is not connected");
    expect(runtime.getSnapshot().responding).toEqual([]);
  });

  it("queues messages while a request waits and sends them once the turn is idle", async () => {
    const { world, runtime, interaction } = await waiting();
    expect(runtime.submit("next")).toBe("queued");
    await runtime.answer(interaction, { behavior: "allow" });
    expect(world.named("sendClaudeTurn")).toHaveLength(1);
    world.emit(result("done"));
    await settle();
    expect((world.named("sendClaudeTurn") as { text: string }[]).map((args) => args.text)).toEqual(["clean up", "next"]);
  });

  it("steers instead: rejects the request and sends the text into the running turn", async () => {
    const { world, runtime, interaction } = await waiting();
    await runtime.steerInstead(interaction, "Delete only build/tmp");
    expect(JSON.stringify((world.named("respondClaudeRequest")[0] as { result: unknown }).result)).toBe('{"behavior":"deny","message":"Rejected by user."}');
    expect((world.named("sendClaudeTurn") as { text: string }[]).map((args) => args.text)).toEqual(["clean up", "Delete only build/tmp"]);
  });
});

describe("settings", () => {
  it("restarts after the turn and its request when the approval changes, queueing messages until then", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("work");
    await settle();
    world.emit(turnStarted());
    world.emit(permissionRequest("r1", "Bash", { command: "ls" }));
    runtime.setPermissionMode("manual");
    expect(runtime.getSnapshot().settingsChanged).toBe(true);
    expect(runtime.submit("after")).toBe("queued");
    await runtime.answer(runtime.getSnapshot().conversation.pending[0], { behavior: "allow" });
    expect(world.named("startClaudeSession")).toHaveLength(1);
    world.emit(result("done"));
    await settle();
    expect(world.named("startClaudeSession")).toHaveLength(2);
    expect(world.named("startClaudeSession")[1]).toMatchObject({ permissionMode: "manual" });
    expect(runtime.getSnapshot().settingsChanged).toBe(false);
    expect((world.named("sendClaudeTurn") as { text: string; options: { permissionMode: string } }[]).map((args) => [args.text, args.options.permissionMode])).toEqual([
      ["work", "auto"],
      ["after", "manual"],
    ]);
  });

  it("sends the next turn with the chosen model and effort without a restart", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.setModel("claude-opus-4-1");
    runtime.setEffort("xhigh");
    runtime.submit("think");
    await settle();
    expect(world.named("startClaudeSession")).toHaveLength(1);
    expect((world.named("sendClaudeTurn")[0] as { options: unknown }).options).toEqual({ model: "claude-opus-4-1", effort: "xhigh", permissionMode: "auto" });
  });
});

describe("a resumed conversation", () => {
  it("shows the restored history and merges the stored transcript into it", async () => {
    const world = new FakeClaudeWorld();
    world.answers.readAgentSessionMessages = {
      revision: 4,
      messages: [
        agentMessage({ id: "u1", role: "user", text: "Fix it", occurredAt: "2025-01-01T10:00:00Z" }),
        agentMessage({ id: "s1", text: "Sub-agent found it", agentLabel: "Claude · Explore", agentId: "ab12", agentActive: false, occurredAt: "2025-01-01T10:00:30Z" }),
      ],
    };
    world.answers.startClaudeSession = () => {
      world.emit(history([{ id: "u1", role: "user", text: "Fix it" }, { id: "a1", role: "assistant", text: "Done." }]));
      return null;
    };
    const runtime = await startedRuntime(world, { conversationId: CONVERSATION });
    expect(runtime.getSnapshot().conversation.messages.map((message) => [message.id, message.text, message.agent?.label ?? null])).toEqual([
      ["u1", "Fix it", null],
      ["a1", "Done.", null],
      ["follow-s1", "Sub-agent found it", "Claude · Explore"],
    ]);
    expect(world.reported).toEqual([]);
  });

  it("ends a removed tab's session with its runtime", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.dispose(true);
    world.emit(claudeEvent("turn/started"));
    expect(world.named("stopClaudeSession")).toEqual([{ sessionId: "claude-7" }]);
  });
});

describe("the changes of a turn", () => {
  const line = (kind: PatchLine["kind"], content: string): PatchLine => ({ kind, content, oldLine: null, newLine: null, lineEnding: "lf" });

  it("takes the baseline before the turn is sent and shows the files the turn changed when it ends", async () => {
    const world = new FakeClaudeWorld();
    world.tree = { entries: [], patches: {} };
    const runtime = await startedRuntime(world);
    runtime.submit("edit a.ts");
    await settle();
    expect(world.calls.map((call) => call.name as string).filter((name) => name === "snapshotStatus" || name === "sendClaudeTurn")).toEqual(["snapshotStatus", "sendClaudeTurn"]);
    world.tree.entries = [statusEntry("a.ts")];
    world.tree.patches["a.ts"] = [line("hunk", "@@ -1 +1 @@"), line("deletion", "old"), line("addition", "new")];
    world.emit(turnStarted());
    world.emit(result("done"));
    await settle();
    const card = runtime.getSnapshot().conversation.messages.find((message) => message.activity?.title === "Changes from this turn");
    expect(card?.activity).toMatchObject({ kind: "fileChange", status: "completed", files: [{ path: "a.ts", additions: 1, deletions: 1 }] });
    expect(world.changedRepositories).toEqual(["/repo"]);
  });
});

describe("the queue", () => {
  it("holds a message being edited back from sending, submits it again when done and discards an emptied one", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("running");
    await settle();
    runtime.submit("keep");
    runtime.submit("drop");
    const [keep, drop] = runtime.getSnapshot().queue;
    runtime.editQueued(keep.id);
    world.emit(result("done"));
    await settle();
    expect((world.named("sendClaudeTurn") as { text: string }[]).map((args) => args.text)).toEqual(["running", "drop"]);
    runtime.finishEditing("keep, edited");
    expect(runtime.getSnapshot().queue.map((message) => message.text)).toEqual(["keep, edited"]);
    runtime.editQueued(runtime.getSnapshot().queue[0].id);
    runtime.finishEditing("   ");
    expect(runtime.getSnapshot().queue).toEqual([]);
    expect(runtime.getSnapshot().editing).toBeNull();
    expect(drop.text).toBe("drop");
  });

  it("steers a queued message into the running turn and puts it back when that fails", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("running");
    await settle();
    runtime.submit("also this");
    await runtime.steer();
    expect((world.named("sendClaudeTurn") as { text: string }[]).map((args) => args.text)).toEqual(["running", "also this"]);
    expect(runtime.getSnapshot().conversation.messages.filter((message) => message.role === "user").map((message) => message.text)).toEqual(["running", "also this"]);
    runtime.submit("then this");
    world.answers.sendClaudeTurn = new Error("Claude session is not running");
    await runtime.steer();
    expect(runtime.getSnapshot().queue.map((message) => message.text)).toEqual(["then this"]);
    expect(runtime.getSnapshot().conversation.error).toBe("Claude session is not running");
    expect(runtime.getSnapshot().conversation.sending).toBe(true);
  });
});

describe("read-only following and cleared limits", () => {
  it("follows a conversation another program writes, retrying the start once per distinct message", async () => {
    const world = new FakeClaudeWorld();
    const conflict = `Claude session ${CONVERSATION} already has an active writer`;
    world.answers.startClaudeSession = new Error(conflict);
    const runtime = await startedRuntime(world, { conversationId: CONVERSATION });
    expect(runtime.getSnapshot().readOnly).toEqual({ kind: "writer", message: conflict });
    expect(runtime.submit("hi")).toBe("ignored");
    const reads = () => world.named("readAgentSessionMessages").length;
    const before = reads();
    await world.advance(1_000);
    expect(world.named("startClaudeSession")).toHaveLength(2);
    expect(reads()).toBeGreaterThan(before);
    await world.advance(5_000);
    expect(world.named("startClaudeSession")).toHaveLength(2);
    world.answers.startClaudeSession = null;
    runtime.retryWrite();
    await settle();
    expect(runtime.getSnapshot().readOnly).toBeNull();
    const afterWrite = reads();
    await world.advance(3_000);
    expect(reads()).toBe(afterWrite);
  });

  it("a refused start says the refusal plainly and still tells a writer elsewhere by the backend's words", async () => {
    const world = new FakeClaudeWorld();
    const refused = `Git failed: Claude session ${CONVERSATION} already has an active writer`;
    world.answers.startClaudeSession = backendFailure(refused, "refused") as Error;
    const runtime = await startedRuntime(world, { conversationId: CONVERSATION });
    expect(runtime.getSnapshot().readOnly).toEqual({ kind: "writer", message: refused });
    expect(runtime.getSnapshot().conversation.error).toBe(`Claude session ${CONVERSATION} already has an active writer.`);
  });

  it("clears a rate-limit error once the blocking reset has passed", async () => {
    const world = new FakeClaudeWorld();
    const runtime = await startedRuntime(world);
    runtime.submit("go");
    await settle();
    world.emit(claudeEvent("account/rateLimits", { data: { five_hour: { utilization: 100, resets_at: (world.time + 40_000) / 1000 } } }));
    world.emit(result("Rate limit reached", { is_error: true }));
    expect(runtime.getSnapshot().conversation.rateLimited).toBe(true);
    await world.advance(30_000);
    expect(runtime.getSnapshot().conversation.rateLimited).toBe(true);
    await world.advance(30_000);
    expect(runtime.getSnapshot().conversation).toMatchObject({ rateLimited: false, error: null });
  });
});
