import { describe, expect, it } from "vitest";
import type { Interaction } from "../conversation/conversationTypes";
import { CANCEL_QUESTIONS_RESULT, claudeApprovalChoices, claudeQuestionsResult, claudeResolution, respondArguments } from "./claudeAnswers";
import { applyClaudeEvent } from "./claudeEvents";
import { assistant, permissionRequest, toolUse } from "./claudeFixtures.testSupport";
import { initialConversation, type ClaudeConversation } from "./claudeState";
import { interactionAnswered, messageSent } from "./claudeTurn";

const approval: Interaction = { id: "claude:r1", provider: "claude", kind: "approval", requestId: "r1", title: "Approve Claude Bash", description: "Clean", details: [], command: "rm -rf build", toolName: "Bash" };
const questions: Interaction = {
  id: "claude:q1",
  provider: "claude",
  kind: "input",
  requestId: "q1",
  title: "Claude is asking for input",
  description: "",
  details: [],
  questions: [
    { id: "Database", header: "Database", question: "Which database?", options: [{ label: "Postgres", description: "SQL" }], multiSelect: false },
    { id: "Tests", header: "Tests", question: "Which tests?", options: [{ label: "unit" }, { label: "e2e" }], multiSelect: true },
  ],
};

describe("answers to Claude", () => {
  it("gives the approval buttons their exact results and digits", () => {
    expect(claudeApprovalChoices(approval).map((choice) => [choice.label, choice.shortcut, JSON.stringify(choice.result)])).toEqual([
      ["Approve once", 1, '{"behavior":"allow"}'],
      ["Approve this action for session", 2, '{"behavior":"allow","sessionPermission":true}'],
      ["Reject", 3, '{"behavior":"deny","message":"Rejected by user."}'],
    ]);
  });

  it("answers questions with the questions and the trimmed answers by question text", () => {
    const result = claudeQuestionsResult(questions, { Database: " Postgres ", Tests: "unit, e2e" });
    expect(JSON.stringify(result)).toBe(
      '{"behavior":"allow","updatedInput":{"questions":[{"question":"Which database?","header":"Database","options":[{"label":"Postgres","description":"SQL"}],"multiSelect":false},{"question":"Which tests?","header":"Tests","options":[{"label":"unit"},{"label":"e2e"}],"multiSelect":true}],"answers":{"Which database?":"Postgres","Which tests?":"unit, e2e"}}}',
    );
    expect(JSON.stringify(CANCEL_QUESTIONS_RESULT)).toBe('{"behavior":"deny","message":"User cancelled."}');
  });

  it.each([
    [approval, { behavior: "allow" }, "Approved once."],
    [approval, { behavior: "allow", sessionPermission: true }, "Approved for this session."],
    [approval, { behavior: "allow", updatedPermissions: [{ type: "addRules" }] }, "Applied Claude's suggested permission."],
    [approval, { behavior: "deny", message: "Rejected by user." }, "Rejected."],
    [questions, CANCEL_QUESTIONS_RESULT, "Cancelled."],
    [questions, { behavior: "allow", updatedInput: { answers: { "Which database?": "Postgres", "Which tests?": "unit, e2e" } } }, "Selected: Postgres, unit, e2e"],
  ])("reads the answer %# as its resolution", (interaction, result, text) => {
    expect(claudeResolution(interaction, result)).toBe(text);
  });

  it("answers through the tab's session with the request id as text", () => {
    expect(respondArguments(7, { ...approval, requestId: "mcp-3-9" }, { behavior: "allow" })).toEqual({ sessionId: "claude-7", requestId: "mcp-3-9", result: { behavior: "allow" } });
  });
});

describe("a command request answered", () => {
  function waitingFor(command: string, withUse: boolean): ClaudeConversation {
    let state = messageSent(initialConversation(null), { text: "go", model: null, effort: "medium", now: 0 });
    const env = { now: 0, requestSettings: () => [] };
    if (withUse) state = applyClaudeEvent(state, assistant("m", [toolUse("toolu_1", "Bash", { command, description: "Clean" })]), env).state;
    return applyClaudeEvent(state, permissionRequest("r1", "Bash", { command, description: "Clean" }), env).state;
  }
  const activities = (state: ClaudeConversation) => state.messages.filter((message) => message.activity).map((message) => message.activity);

  it.each([
    [{ behavior: "allow" }, true, [{ id: "toolu_1", kind: "command", command: "rm -rf build", reason: "Clean", status: "inProgress" }]],
    [{ behavior: "deny", message: "Rejected by user." }, true, [{ id: "toolu_1", kind: "command", command: "rm -rf build", reason: "Clean", status: "declined" }]],
    [{ behavior: "deny", message: "Rejected by user." }, false, [{ id: "request-r1", kind: "command", command: "rm -rf build", reason: "Clean", status: "declined" }]],
  ])("updates or adds its command card (%j, tool use seen: %s)", (result, withUse, expected) => {
    const state = waitingFor("rm -rf build", withUse);
    const answered = interactionAnswered(state, state.pending[0], result, 10);
    expect(activities(answered)).toMatchObject(expected);
    expect(answered.pending).toEqual([]);
    expect(answered.waitingSince).toBeNull();
  });
});
