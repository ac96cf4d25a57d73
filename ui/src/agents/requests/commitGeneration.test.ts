import { describe, expect, it } from "vitest";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";
import { CommitGeneration, confirmationButtons, confirmationText, unstagedWarningText, type GenerationConfirmation } from "./commitGeneration";
import type { GeneratedCommitMessage } from "./messageRequestTexts";
import { MessageRequestCancelled, type CommitMessageRequest } from "./messageRequests";
import { AgentSessionRequiredError } from "./messageTarget";

const confirmation = (over: Partial<GenerationConfirmation> = {}): GenerationConfirmation => ({
  repositoryPath: "/repo",
  agents: ["claude", "codex"],
  dismissedBefore: false,
  ticked: false,
  ...over,
});

describe("confirmation texts", () => {
  it.each<[string, Partial<GenerationConfirmation>, string]>([
    ["both agents", {}, "No writable agent tab is attached. Generating a commit message in a default session will use tokens from Claude or Codex."],
    ["one agent", { agents: ["codex"] }, "No writable agent tab is attached. Generating a commit message in a default session will use tokens from Codex."],
    ["after a dismissal", { dismissedBefore: true }, "Choose an agent for this repository’s default session."],
  ])("%s", (_name, over, text) => {
    expect(confirmationText(confirmation(over))).toBe(text);
  });

  it.each<[string, Partial<GenerationConfirmation>, string[]]>([
    ["one button per agent", {}, ["Generate with Claude", "Generate with Codex"]],
    ["a ticked box with two agents keeps the names", { ticked: true }, ["Generate with Claude", "Generate with Codex"]],
    ["a ticked box with one agent", { agents: ["claude"], ticked: true }, ["OK, don’t show again"]],
    ["an unticked box with one agent", { agents: ["claude"] }, ["Generate with Claude"]],
  ])("%s", (_name, over, labels) => {
    expect(confirmationButtons(confirmation(over)).map((button) => button.label)).toEqual(labels);
  });

  it.each([
    [1, "1 unstaged file was excluded from the generated message."],
    [2, "2 unstaged files were excluded from the generated message."],
  ])("%i unstaged", (count, text) => {
    expect(unstagedWarningText(count)).toBe(text);
  });
});

function setup(answers: (Promise<GeneratedCommitMessage> | Error)[], dismissedBefore = false) {
  const calls: string[] = [];
  const requests: CommitMessageRequest[] = [];
  let running = false;
  let dismissed = dismissedBefore;
  const generation = new CommitGeneration({
    generate: async (request) => {
      requests.push(request);
      const answer = answers.shift();
      if (answer instanceof Error) throw answer;
      if (!answer) throw new Error("no answer prepared");
      return answer;
    },
    cancel: (path) => calls.push(`cancel ${path}`),
    isRunning: () => running,
    statusOf: () => (running ? "Generating commit message with Claude in a default session…" : null),
    setMessage: (path, message) => calls.push(`message ${path} ${message.subject} / ${message.description}`),
    rememberPreference: (path, agent) => calls.push(`prefer ${path} ${agent}`),
    tokenWarningDismissed: () => dismissed,
    storeTokenWarningDismissed: () => {
      dismissed = true;
      calls.push("dismissed");
    },
  });
  return { generation, calls, requests, setRunning: (value: boolean) => (running = value) };
}

const message = (over: Partial<GeneratedCommitMessage> = {}): Promise<GeneratedCommitMessage> =>
  Promise.resolve({ repositoryPath: "/repo", subject: "Add x", description: "- x", conventions: null, ...over });

describe("generating from the composer", () => {
  it("hands the message to the composer and warns about excluded files", async () => {
    const { generation, calls, requests } = setup([message()]);
    await generation.start("/repo", 2, 1);
    expect(requests).toEqual([{ repositoryPath: "/repo", stagedCount: 2, defaultSessionAgent: null }]);
    expect(calls).toEqual(["message /repo Add x / - x"]);
    expect(generation.noticeOf("/repo")).toEqual({ kind: "warning", text: "1 unstaged file was excluded from the generated message." });
  });

  it("an answer for another repository is handed over without the warning", async () => {
    const { generation, calls } = setup([message({ repositoryPath: "/other" })]);
    await generation.start("/repo", 2, 3);
    expect(calls).toEqual(["message /other Add x / - x"]);
    expect(generation.noticeOf("/repo")).toBeNull();
  });

  it("a cancellation says nothing; another failure is the composer's agent error until the next start", async () => {
    const { generation } = setup([new MessageRequestCancelled(), new Error("No AI agent is available."), message()]);
    await generation.start("/repo", 1, 0);
    expect(generation.errorOf("/repo")).toBeNull();
    await generation.start("/repo", 1, 0);
    expect(generation.errorOf("/repo")).toBe("No AI agent is available.");
    await generation.start("/repo", 1, 0);
    expect(generation.errorOf("/repo")).toBeNull();
  });

  it("the button cancels while a generation runs, and the status stands in the warning area", () => {
    const { generation, calls, setRunning } = setup([]);
    setRunning(true);
    generation.press("/repo", 1, 0);
    expect(calls).toEqual(["cancel /repo"]);
    expect(generation.noticeOf("/repo")).toEqual({ kind: "status", text: "Generating commit message with Claude in a default session…" });
  });

  it.each<[string, boolean, AgentKind[], string[]]>([
    ["with the box ticked stores the dismissal", true, ["codex"], ["dismissed", "prefer /repo codex", "message /repo Add x / - x"]],
    ["without the box only remembers the agent", false, ["claude", "codex"], ["prefer /repo codex", "message /repo Add x / - x"]],
  ])("a session-required failure opens the confirmation; choosing %s", async (_name, ticked, agents, expected) => {
    const { generation, calls, requests } = setup([new AgentSessionRequiredError(agents), message()]);
    await generation.start("/repo", 4, 0);
    expect(generation.noticeOf("/repo")).toEqual({ kind: "confirmation", confirmation: confirmation({ agents, ticked: false }) });
    expect(generation.noticeOf("/other")).toBeNull();
    generation.setTicked(ticked);
    await generation.choose("codex");
    expect(calls).toEqual(expected);
    expect(requests[1]).toEqual({ repositoryPath: "/repo", stagedCount: 4, defaultSessionAgent: "codex" });
    expect(generation.noticeOf("/repo")).toBeNull();
  });

  it("a confirmation after an earlier dismissal only asks for the agent; Cancel closes it", async () => {
    const { generation } = setup([new AgentSessionRequiredError(["claude"])], true);
    await generation.start("/repo", 1, 0);
    const notice = generation.noticeOf("/repo");
    expect(notice?.kind === "confirmation" && confirmationText(notice.confirmation)).toBe("Choose an agent for this repository’s default session.");
    generation.dismissConfirmation();
    expect(generation.noticeOf("/repo")).toBeNull();
  });
});
