import { describe, expect, it } from "vitest";
import { combinedTab } from "./agentTabs.testSupport";
import {
  approvalChoices,
  asyncAnswerText,
  notificationStackTop,
  pendingDismissals,
  promptNotifications,
  questionText,
  questionsResult,
  REMIND_MS,
} from "./promptNotifications";
import { SessionPrompts, type AgentInteraction, type PromptNotificationRequest, type SessionPrompt } from "./promptRequests";

const interaction = (over: Partial<AgentInteraction> = {}): AgentInteraction => ({
  id: "claude:r1",
  provider: "claude",
  kind: "approval",
  requestId: "r1",
  title: "Run npm test",
  ...over,
});

const approval = (id: string, over: Partial<PromptNotificationRequest> = {}): PromptNotificationRequest => ({
  id,
  inlineVisible: false,
  title: "Run npm test",
  description: "",
  interaction: interaction(),
  onResolve: () => undefined,
  ...over,
});

const question = (id: string, inlineVisible = false): PromptNotificationRequest => ({
  id,
  inlineVisible,
  title: "Codex is asking for input",
  description: "",
  asyncQuestions: [{ title: "Which branch?", options: [] }],
  answer: () => true,
});

const tabs = [combinedTab(1, "claude", "/repo", { alias: "Fix login" }), combinedTab(2, "codex", "/repo", { alias: "Docs" })];

describe("which requests are notified", () => {
  const prompts: SessionPrompt[] = [
    { sessionId: 1, request: approval("a") },
    { sessionId: 2, request: question("q") },
  ];

  it("each with its tab label, agent and kind; approvals and the visible tab's questions get the card", () => {
    expect(promptNotifications(prompts, tabs, 2, new Map(), 0).map(({ label, heading, answerCard }) => ({ label, heading, answerCard }))).toEqual([
      { label: "Fix login", heading: "Claude · Permission requested", answerCard: true },
      { label: "Docs", heading: "Codex · Waiting for your answer", answerCard: true },
    ]);
    expect(promptNotifications(prompts, tabs, 1, new Map(), 0)[1]?.answerCard).toBe(false);
  });

  it.each<[string, SessionPrompt[], number | null, Map<string, number | null>, number, string[]]>([
    ["the visible tab's request on screen is not notified", [{ sessionId: 2, request: question("q", true) }], 2, new Map(), 0, []],
    ["the visible tab's request scrolled out of view is", [{ sessionId: 2, request: question("q", false) }], 2, new Map(), 0, ["q"]],
    ["another tab's request is even when its card is on screen", [{ sessionId: 2, request: question("q", true) }], 1, new Map(), 0, ["q"]],
    ["a dismissed request stays hidden", prompts, null, new Map([["a", null]]), 10 ** 9, ["q"]],
    ["a deferred request comes back after five minutes", prompts, null, new Map([["q", REMIND_MS]]), REMIND_MS, ["a", "q"]],
    ["a deferred request is hidden before that", prompts, null, new Map([["q", REMIND_MS]]), REMIND_MS - 1, ["a"]],
    ["a request of a closed tab is dropped", [{ sessionId: 9, request: approval("x") }], null, new Map(), 0, []],
  ])("%s", (_name, list, visible, dismissals, now, ids) => {
    expect(promptNotifications(list, tabs, visible, dismissals, now).map((item) => item.request.id)).toEqual(ids);
  });

  it("forgets the dismissals of answered requests", () => {
    expect([...pendingDismissals(new Map([["a", null], ["gone", 5]]), prompts)]).toEqual([["a", null]]);
  });
});

describe("the stack's place", () => {
  it.each<[number, number | null, number]>([
    [40, null, 64],
    [40, 80, 92],
    [90, 60, 102],
  ])("title bar %i, column header %s", (titleBar, header, top) => {
    expect(notificationStackTop(titleBar, header)).toBe(top);
  });
});

describe("answers from a notification", () => {
  it.each<[string, Partial<AgentInteraction>, [string, number, unknown][]]>([
    [
      "Claude",
      {},
      [
        ["Approve once", 1, { behavior: "allow" }],
        ["Approve this action for session", 2, { behavior: "allow", sessionPermission: true }],
        ["Reject", 3, { behavior: "deny", message: "Rejected by user." }],
      ],
    ],
    [
      "Codex",
      { provider: "codex" },
      [
        ["Approve once", 1, { decision: "accept" }],
        ["Approve session", 2, { decision: "acceptForSession" }],
        ["Reject", 3, { decision: "decline" }],
      ],
    ],
    [
      "a Codex permission request",
      { provider: "codex", permissions: { network: true } },
      [
        ["Approve once", 1, { permissions: { network: true }, scope: "turn" }],
        ["Reject", 2, { permissions: {} }],
      ],
    ],
  ])("%s approval", (_name, over, expected) => {
    expect(approvalChoices(interaction(over)).map((choice) => [choice.label, choice.shortcut, choice.result])).toEqual(expected);
  });

  const questions = [
    { id: "q1", header: "Branch", question: "Which branch?", options: [{ label: "main" }] },
    { id: "q2", question: "Why?" },
  ];
  it.each<[string, AgentInteraction["provider"], unknown]>([
    [
      "Claude",
      "claude",
      {
        behavior: "allow",
        updatedInput: {
          questions: [
            { question: "Which branch?", header: "Branch", options: [{ label: "main" }], multiSelect: undefined },
            { question: "Why?", header: undefined, options: undefined, multiSelect: undefined },
          ],
          answers: { "Which branch?": "main", "Why?": "tests" },
        },
      },
    ],
    ["Codex", "codex", { answers: { q1: { answers: ["main"] }, q2: { answers: ["tests"] } } }],
  ])("%s questions", (_name, provider, expected) => {
    expect(questionsResult(interaction({ provider, kind: "input", questions }), { q1: " main ", q2: "tests" })).toEqual(expected);
  });

  it.each([
    [["Which branch?"], [" main "], "main"],
    [["Which branch?", "Why?"], ["main", "tests"], "1. Which branch?: main\n2. Why?: tests"],
  ])("async answer to %j", (titles, answers, text) => {
    expect(asyncAnswerText(titles, answers)).toBe(text);
  });

  it.each<[string, PromptNotificationRequest, string]>([
    ["async questions", question("q"), "Which branch?"],
    ["interaction questions", approval("a", { interaction: interaction({ kind: "input", questions }) }), "Which branch?\nWhy?"],
    ["a request without questions", approval("a", { description: "May I?" }), "May I?"],
  ])("the text of %s", (_name, request, text) => {
    expect(questionText(request)).toBe(text);
  });
});

describe("session prompts", () => {
  it("holds one request per tab and announces only changes", () => {
    const prompts = new SessionPrompts();
    let heard = 0;
    prompts.subscribe(() => (heard += 1));
    const first = approval("a");
    prompts.set(1, first);
    prompts.set(1, first);
    prompts.set(2, question("q"));
    prompts.set(1, approval("b"));
    expect(prompts.getSnapshot().map((prompt) => [prompt.sessionId, prompt.request.id])).toEqual([
      [2, "q"],
      [1, "b"],
    ]);
    prompts.set(2, null);
    prompts.set(3, null);
    expect(prompts.getSnapshot().map((prompt) => prompt.request.id)).toEqual(["b"]);
    expect(heard).toBe(4);
  });
});
