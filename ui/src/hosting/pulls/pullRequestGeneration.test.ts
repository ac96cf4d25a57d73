import { describe, expect, it } from "vitest";
import { MessageRequestCancelled } from "../../agents/requests/messageRequests";
import { AgentSessionRequiredError } from "../../agents/requests/messageTarget";
import type { PullRequestMessageInput } from "../../agents/requests/messageRequestTexts";
import { generatePullRequestMessage, OTHER_REPOSITORY_TEXT } from "./pullRequestGeneration";

const input: PullRequestMessageInput = { repositoryPath: "/r", repository: "octo/demo", sourceBranch: "topic", targetBranch: "main", defaultSessionAgent: null };

describe("pull request message generation", () => {
  it.each([
    {
      name: "the agent's title and description fill the form",
      answer: async () => ({ repositoryPath: "/r", title: "Add the topic", description: "- Adds it" }),
      want: { kind: "filled", title: "Add the topic", description: "- Adds it" },
    },
    {
      name: "a message for another repository is refused",
      answer: async () => ({ repositoryPath: "/other", title: "T", description: "D" }),
      want: { kind: "failed", message: OTHER_REPOSITORY_TEXT },
    },
    {
      name: "without a writable conversation the user picks a default session's agent",
      answer: async () => Promise.reject(new AgentSessionRequiredError(["claude", "codex"])),
      want: {
        kind: "chooseAgent",
        agents: [
          { agent: "claude", label: "Use Claude" },
          { agent: "codex", label: "Use Codex" },
        ],
      },
    },
    { name: "a cancellation says nothing", answer: async () => Promise.reject(new MessageRequestCancelled()), want: { kind: "cancelled" } },
    { name: "any other failure is shown", answer: async () => Promise.reject(new Error("No AI agent is available.")), want: { kind: "failed", message: "No AI agent is available." } },
  ])("$name", async ({ answer, want }) => {
    expect(await generatePullRequestMessage(answer, input)).toEqual(want);
  });
});
