import { describe, expect, it } from "vitest";
import { codexApprovalChoices, PATTERN_LABEL } from "./codexAnswers";
import type { AsyncQuestionNotificationRequest, PromptNotificationRequest } from "../requests/promptRequests";
import { askingReply, commandApproval, codexEvent, delegatedTask, delta, itemCompleted, itemStarted, subAgentActivity, THREAD, threadStarted, turnCompleted, turnStarted } from "./codexFixtures.testSupport";
import { CodexSessionController } from "./codexSession";
import { CODEX_TAB, FakeCodexWorld, settle, startedCodex } from "./fakeCodexRuntime.testSupport";
import {
  AGENT_REQUEST_ACCEPTED_EVENT,
  AGENT_REQUEST_COMPLETED_EVENT,
  SEND_TO_TERMINAL_EVENT,
} from "../../shell/windowEvents";

async function inTurn(world: FakeCodexWorld, turnId = "t1"): Promise<CodexSessionController> {
  const controller = await startedCodex(world);
  world.emitCodex(threadStarted());
  controller.submit("Do it");
  await settle();
  world.emitCodex(turnStarted(turnId));
  return controller;
}

const statusTexts = (controller: CodexSessionController) =>
  controller
    .getSnapshot()
    .conversation.messages.filter((message) => message.role === "status")
    .map((message) => message.text);

describe("a Codex tab's session", () => {
  it("hears its events before it starts the session, and starts in the repository with the executable", async () => {
    const world = new FakeCodexWorld();
    await startedCodex(world);
    expect(world.listenedBeforeStart).toBe(true);
    expect(world.codexNamed("startCodexSession")).toEqual([{ sessionId: "codex-7", cwd: "/repo", resumeThreadId: null, executablePath: "/usr/bin/codex" }]);
    expect(world.codexNamed("refreshCodexRateLimits")).toEqual([{ sessionId: "codex-7" }]);
  });

  it("says Codex is off without an executable and starts nothing", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world, { executablePath: null });
    expect(controller.getSnapshot().conversation.error).toBe("Codex is disabled or its executable is unavailable");
    expect(controller.getSnapshot().readOnly?.kind).toBe("disabled");
    expect(world.codexNamed("startCodexSession")).toEqual([]);
  });

  it("sends a turn with the settings' options, the draft's images and the chosen skill, shown with the skill and the images' previews", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world);
    controller.setImages([{ path: "/tmp/a.png", previewUrl: "blob:a" }]);
    controller.setSkill({ name: "review", path: "/s/review/SKILL.md" });
    expect(controller.submit("Look")).toBe("sent");
    await settle();
    expect(world.codexNamed("sendCodexTurn")).toEqual([
      {
        sessionId: "codex-7",
        text: "Look",
        imagePaths: ["/tmp/a.png"],
        options: { model: null, effort: "medium", collaborationMode: "default", approvalPolicy: "on-request", sandboxPolicy: "workspaceWrite", skill: { name: "review", path: "/s/review/SKILL.md" } },
      },
    ]);
    const snapshot = controller.getSnapshot();
    expect(snapshot.conversation.messages[0]?.text).toBe("/review\nLook");
    expect(snapshot.conversation.messages[0]?.imageAttachments).toEqual([{ path: "/tmp/a.png", previewUrl: "blob:a" }]);
    expect([snapshot.images, snapshot.skill]).toEqual([[], null]);
  });

  it("refuses an empty message and queues one while a turn runs, sending it once the turn is over", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    expect(controller.submit("   ")).toBe("ignored");
    expect(controller.submit("Next")).toBe("queued");
    expect(controller.getSnapshot().queue.map((message) => message.text)).toEqual(["Next"]);
    world.emitCodex(turnCompleted("t1"));
    await settle();
    expect(world.codexNamed("sendCodexTurn").map((args) => (args as { text: string }).text)).toEqual(["Do it", "Next"]);
  });

  it("steers a queued message into the running turn, shown with its images' previews", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    controller.setImages([{ path: "/tmp/b.png", previewUrl: "blob:b" }]);
    controller.submit("Also update the docs");
    const [queued] = controller.getSnapshot().queue;
    await controller.steer(queued.id);
    expect(world.codexNamed("steerCodexTurn")).toEqual([{ sessionId: "codex-7", turnId: "t1", text: "Also update the docs", imagePaths: ["/tmp/b.png"], skill: null }]);
    expect(controller.getSnapshot().queue).toEqual([]);
    const steered = controller.getSnapshot().conversation.messages.find((message) => message.text === "Also update the docs");
    expect(steered?.imageAttachments).toEqual([{ path: "/tmp/b.png", previewUrl: "blob:b" }]);
  });

  it("puts a message whose steering failed back in the queue with the error", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("steerCodexTurn", new Error("no active turn"));
    const controller = await inTurn(world);
    controller.submit("Also this");
    await controller.steer();
    expect(controller.getSnapshot().queue.map((message) => message.text)).toEqual(["Also this"]);
    expect(controller.getSnapshot().conversation.error).toBe("no active turn");
  });

  it("interrupts at its start a turn the user stopped before it started, and pauses the queue", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world);
    world.emitCodex(threadStarted());
    controller.submit("Long job");
    await settle();
    await controller.stop();
    expect(world.codexNamed("interruptCodexTurn")).toEqual([]);
    controller.submit("Afterwards");
    world.emitCodex(turnStarted("t5"));
    await settle();
    expect(world.codexNamed("interruptCodexTurn")).toEqual([{ sessionId: "codex-7", turnId: "t5" }]);
    world.emitCodex(turnCompleted("t5", { status: "interrupted" }));
    await settle();
    expect(statusTexts(controller)).toEqual(["Stopping Codex turn…", "Codex turn stopped."]);
    const snapshot = controller.getSnapshot();
    expect([snapshot.queuePaused, snapshot.queue.map((message) => message.text)]).toEqual([true, ["Afterwards"]]);
    expect(world.codexNamed("sendCodexTurn")).toHaveLength(1);
    controller.sendQueued(snapshot.queue[0].id);
    await settle();
    expect(world.codexNamed("sendCodexTurn")).toHaveLength(2);
  });

  it("interrupts a started turn at once with its id", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world, "t2");
    await controller.stop();
    expect(world.codexNamed("interruptCodexTurn")).toEqual([{ sessionId: "codex-7", turnId: "t2" }]);
  });

  it("takes back a saved command pattern with Only once and restarts the session after the running turn", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("removeCodexExecPolicyRule", null);
    const controller = await inTurn(world);
    world.emitCodex(commandApproval(9, "t1", { proposedExecpolicyAmendment: ["git", "status"] }));
    const interaction = controller.getSnapshot().conversation.pending[0];
    const always = codexApprovalChoices(interaction).find((choice) => choice.label === PATTERN_LABEL)!;
    await controller.answer(interaction, always.result);
    expect(world.codexNamed("respondCodexRequest")).toEqual([{ sessionId: "codex-7", requestId: 9, result: { decision: { acceptWithExecpolicyAmendment: { execpolicy_amendment: ["git", "status"] } } } }]);
    expect(controller.getSnapshot().savedRules).toEqual(["codex:9"]);
    const card = () => controller.getSnapshot().conversation.messages.find((message) => message.id === "codex:9");
    expect(card()?.resolution).toBe("Always allow");
    await controller.onlyOnce(interaction);
    expect(world.codexNamed("removeCodexExecPolicyRule")).toEqual([{ commandPrefix: ["git", "status"] }]);
    expect(card()?.resolution).toBe("Approved once.");
    expect(world.codexNamed("stopCodexSession")).toEqual([]);
    world.emitCodex(turnCompleted("t1"));
    await settle();
    expect(world.codexNamed("stopCodexSession")).toEqual([{ sessionId: "codex-7" }]);
    expect(world.codexNamed("startCodexSession").at(-1)).toEqual({ sessionId: "codex-7", cwd: "/repo", resumeThreadId: THREAD, executablePath: "/usr/bin/codex" });
  });

  it("says so when the saved rule cannot be identified, and removes nothing", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    world.emitCodex(commandApproval(9, "t1", { proposedExecpolicyAmendment: { note: "opaque" } }));
    await controller.onlyOnce(controller.getSnapshot().conversation.pending[0]);
    expect(controller.getSnapshot().conversation.error).toBe("The saved command rule could not be identified.");
    expect(world.codexNamed("removeCodexExecPolicyRule")).toEqual([]);
  });

  it("leaves a request pending with the error of an answer that failed", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("respondCodexRequest", new Error("session is gone"));
    const controller = await inTurn(world);
    world.emitCodex(commandApproval(3, "t1"));
    const interaction = controller.getSnapshot().conversation.pending[0];
    await expect(controller.answer(interaction, { decision: "accept" })).rejects.toBe("session is gone");
    expect(controller.getSnapshot().conversation.pending).toHaveLength(1);
    expect(controller.getSnapshot().answerErrors["codex:3"]).toBe("session is gone");
  });

  it("starts the app-server again on the next message after it ended by itself", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    world.emitCodex(codexEvent("session/exited"));
    await settle();
    expect(controller.getSnapshot().conversation.sending).toBe(false);
    controller.submit("Are you there?");
    await settle();
    expect(world.codexNamed("startCodexSession")).toHaveLength(2);
    expect(world.codexNamed("sendCodexTurn").map((args) => (args as { text: string }).text)).toEqual(["Do it", "Are you there?"]);
  });

  it("applies streamed text once per animation frame", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    let changes = 0;
    controller.subscribe(() => (changes += 1));
    for (let index = 0; index < 500; index += 1) world.emitCodex(delta("t1", "m1", "x"));
    expect(changes).toBe(0);
    world.runFrame();
    expect(changes).toBe(1);
    expect(controller.getSnapshot().conversation.messages.find((message) => message.id === "m1")?.text).toBe("x".repeat(500));
  });

  it("takes another view's request, accepts it and announces the root thread's answer when the turn completes", async () => {
    const world = new FakeCodexWorld();
    await startedCodex(world);
    world.emitCodex(threadStarted());
    world.sendWindow(SEND_TO_TERMINAL_EVENT, { target: "side", agent: "codex", agentTabId: CODEX_TAB.tabId, text: "Write a commit message", requestId: "req-1" });
    await settle();
    world.emitCodex(turnStarted("t1"));
    world.emitCodex(delta("t1", "m1", "fix: typo"));
    world.runFrame();
    world.emitCodex(turnCompleted("t1"));
    await settle();
    expect(world.windowEvents(AGENT_REQUEST_ACCEPTED_EVENT)).toEqual([{ requestId: "req-1" }]);
    expect(world.windowEvents(AGENT_REQUEST_COMPLETED_EVENT)).toEqual([{ requestId: "req-1", text: "fix: typo" }]);
  });

  it("refreshes the rate limits while shown, at most once a second, and not while hidden", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world);
    expect(world.codexNamed("refreshCodexRateLimits")).toHaveLength(1);
    await world.advance(60_000);
    expect(world.codexNamed("refreshCodexRateLimits")).toHaveLength(2);
    controller.hidden();
    await world.advance(60_000);
    expect(world.codexNamed("refreshCodexRateLimits")).toHaveLength(2);
  });

  it("reports the thread once the user sent a turn, and stops its session when the tab is removed", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world);
    world.emitCodex(threadStarted());
    expect(world.reported).toEqual([]);
    controller.submit("Hello");
    await settle();
    expect(world.reported).toEqual([THREAD]);
    controller.dispose(true);
    expect(world.codexNamed("stopCodexSession")).toEqual([{ sessionId: "codex-7" }]);
  });
});

describe("the skills of a Codex tab", () => {
  it("loads the folder's local skills once for the menu, beside the session's own", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("listLocalAgentCommands", [
      { name: "review", path: "/s/review/SKILL.md", description: "Local copy", kind: "skill" },
      { name: "deploy", path: "/repo/.codex/skills/deploy/SKILL.md", description: "Ships it", kind: "skill" },
      { name: "init", path: "/repo/.codex/prompts/init.md", description: "", kind: "prompt" },
    ]);
    const controller = await startedCodex(world);
    world.emitCodex(codexEvent("skills/list", { data: { data: [{ skills: [{ name: "review", path: "/s/review/SKILL.md", description: "Session copy" }] }] } }));
    await controller.loadLocalSkills();
    await controller.loadLocalSkills();
    expect(world.codexNamed("listLocalAgentCommands")).toEqual([{ provider: "codex", cwd: "/repo" }]);
    expect(controller.getSnapshot().conversation.skills.map((skill) => [skill.name, skill.description])).toEqual([
      ["review", "Session copy"],
      ["deploy", "Ships it"],
    ]);
    world.emitCodex(codexEvent("skills/list", { data: { data: [{ skills: [] }] } }));
    expect(controller.getSnapshot().conversation.skills.map((skill) => skill.name)).toEqual(["review", "deploy"]);
  });
});

describe("questions Codex asks in a reply", () => {
  const BRANCH = [{ title: "Which branch?", options: ["main", "dev"] }];
  const lastPrompt = (world: FakeCodexWorld): PromptNotificationRequest | null => world.prompts.at(-1) ?? null;
  const texts = (world: FakeCodexWorld, name: "sendCodexTurn" | "steerCodexTurn") => world.codexNamed(name).map((args) => (args as { text: string }).text);

  it.each([
    ["steers the answer into the turn that asked, without images", false, { sendCodexTurn: ["Do it"], steerCodexTurn: ["dev"] }],
    ["sends the answer as a new turn once the asking turn is over", true, { sendCodexTurn: ["Do it", "dev"], steerCodexTurn: [] }],
  ])("%s, from the notification, which then goes", async (_case, turnOver, expected) => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    world.emitCodex(itemCompleted("t1", askingReply("a1", "Before I push:", BRANCH)));
    if (turnOver) world.emitCodex(turnCompleted("t1"));
    await settle();
    const offered = lastPrompt(world) as AsyncQuestionNotificationRequest;
    expect(offered).toMatchObject({ id: "codex-questions:a1", title: "Codex is asking for input", inlineVisible: false, asyncQuestions: BRANCH });
    expect(await offered.answer("dev")).toBe(true);
    expect({ sendCodexTurn: texts(world, "sendCodexTurn"), steerCodexTurn: texts(world, "steerCodexTurn") }).toEqual(expected);
    if (!turnOver) expect(world.codexNamed("steerCodexTurn")[0]).toEqual({ sessionId: "codex-7", turnId: "t1", text: "dev", imagePaths: [], skill: null });
    expect(lastPrompt(world)).toBeNull();
    expect(controller.getSnapshot().responding).toEqual([]);
  });

  it("offers a waiting request before the questions, and the questions again once it is answered", async () => {
    const world = new FakeCodexWorld();
    const controller = await inTurn(world);
    world.emitCodex(itemCompleted("t1", askingReply("a1", "Before I push:", BRANCH)));
    world.emitCodex(commandApproval(3, "t1"));
    expect(lastPrompt(world)?.id).toBe("codex:3");
    await controller.answer(controller.getSnapshot().conversation.pending[0], { decision: "accept" });
    expect(lastPrompt(world)?.id).toBe("codex-questions:a1");
  });

  it("reports an answer that could not be steered, keeping the questions open", async () => {
    const world = new FakeCodexWorld();
    world.answerWith("steerCodexTurn", new Error("no active turn"));
    const controller = await inTurn(world);
    world.emitCodex(itemCompleted("t1", askingReply("a1", "Before I push:", BRANCH)));
    expect(await controller.answerQuestions("a1", "main")).toBe(false);
    expect(controller.getSnapshot().conversation.error).toBe("no active turn");
    expect(controller.getSnapshot().queue).toEqual([]);
    expect(lastPrompt(world)?.id).toBe("codex-questions:a1");
  });

  it("neither offers nor sends answers in a read-only conversation", async () => {
    const world = new FakeCodexWorld();
    const controller = await startedCodex(world, { executablePath: null, conversationId: THREAD });
    world.emitCodex(itemCompleted("t1", askingReply("a1", "Before I push:", BRANCH)));
    expect(world.prompts.filter((prompt) => prompt !== null)).toEqual([]);
    expect(await controller.answerQuestions("a1", "main")).toBe(false);
    expect([...world.codexNamed("sendCodexTurn"), ...world.codexNamed("steerCodexTurn")]).toEqual([]);
  });
});

describe("delegations of a Codex tab", () => {
  it("keeps a sub-agent's name and instruction for the conversation's roster", async () => {
    const world = new FakeCodexWorld();
    await inTurn(world);
    world.emitCodex(itemStarted("t1", delegatedTask("d1", "inProgress")));
    world.emitCodex(itemStarted("t1", subAgentActivity("s1", "inProgress")));
    expect(world.delegations).toEqual([{ conversationId: THREAD, label: "Codex · test runner", instruction: "Run the unit tests and report failures" }]);
  });
});
