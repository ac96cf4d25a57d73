import { describe, expect, it } from "vitest";
import { applyClaudeEvent } from "./claudeEvents";
import { assistant, permissionRequest, toolResult, toolUse } from "./claudeFixtures.testSupport";
import { initialConversation, type ClaudeConversation } from "./claudeState";
import { interactionAnswered, messageSent } from "./claudeTurn";

const env = { now: 0, requestSettings: () => [] };

// Claude Code acts on the decision as soon as the permission server hands it over, so the
// command's result can arrive before the respond command has returned.
function resultBeforeAnswer(command: string, output: string, isError: boolean): ClaudeConversation {
  let state = messageSent(initialConversation(null), { text: "go", model: null, effort: "medium", now: 0 });
  for (const event of [assistant("m", [toolUse("toolu_1", "Bash", { command })]), permissionRequest("r1", "Bash", { command }), toolResult("toolu_1", output, isError)]) {
    state = applyClaudeEvent(state, event, env).state;
  }
  return state;
}

const commandCards = (state: ClaudeConversation) =>
  state.messages.filter((message) => message.activity?.kind === "command").map((message) => [message.id, message.activity?.status, message.activity?.output]);

describe("a command request answered after its command's result", () => {
  it.each([
    [{ behavior: "allow" }, "file.txt", false, "completed"],
    [{ behavior: "deny", message: "Rejected by user." }, "Rejected by user.", true, "failed"],
  ])("keeps the one card the result made (%j)", (result, output, isError, status) => {
    const state = resultBeforeAnswer("ls", output, isError);
    const answered = interactionAnswered(state, state.pending[0], result, 10);
    expect(commandCards(answered)).toEqual([["toolu_1", status, output]]);
    expect(answered.pending).toEqual([]);
  });
});
