// The pull request form's "Generate pull request message with AI": the agent's title and
// description fill the form; without a writable conversation the user picks the agent of a
// default session; a cancellation says nothing.
import { agentName } from "../../agents/requests/agentEvents";
import { isCancelled } from "../../agents/requests/messageRequests";
import { inlineFailureText } from "../../ipc/failurePresentation";
import { AgentSessionRequiredError } from "../../agents/requests/messageTarget";
import type { GeneratedPullRequestMessage, PullRequestMessageInput } from "../../agents/requests/messageRequestTexts";
import type { AgentKind } from "../../agents/workspace/agentWorkspaceTypes";

export const GENERATE_PULL_REQUEST_LABEL = "Generate pull request message with AI";
export const GENERATE_PULL_REQUEST_TITLE = "Generate title and description from source branch changes";
export const CANCEL_PULL_REQUEST_LABEL = "Cancel pull request message generation";
export const CANCEL_PULL_REQUEST_TITLE = "Cancel generation";
export const OTHER_REPOSITORY_TEXT = "The generated message belongs to a different repository.";
export const SESSION_REQUIRED_PULL_REQUEST_TEXT =
  "No writable agent conversation is open for this repository. Start a default session to generate the pull request message using a low-cost model at low effort. This may use provider tokens.";

export type GenerationOutcome =
  | { kind: "filled"; title: string; description: string }
  | { kind: "chooseAgent"; agents: { agent: AgentKind; label: string }[] }
  | { kind: "cancelled" }
  | { kind: "failed"; message: string };

export async function generatePullRequestMessage(
  generate: (input: PullRequestMessageInput) => Promise<GeneratedPullRequestMessage>,
  input: PullRequestMessageInput,
): Promise<GenerationOutcome> {
  try {
    const message = await generate(input);
    if (message.repositoryPath !== input.repositoryPath) return { kind: "failed", message: OTHER_REPOSITORY_TEXT };
    return { kind: "filled", title: message.title, description: message.description };
  } catch (failure) {
    if (isCancelled(failure)) return { kind: "cancelled" };
    if (failure instanceof AgentSessionRequiredError) return { kind: "chooseAgent", agents: failure.agents.map((agent) => ({ agent, label: `Use ${agentName(agent)}` })) };
    return { kind: "failed", message: inlineFailureText(failure) };
  }
}
