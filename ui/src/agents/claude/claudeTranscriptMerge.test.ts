import { describe, expect, it } from "vitest";
import type { AgentMessage } from "../../ipc/generated/commandResults";
import type { ConversationMessage } from "../conversation/conversationTypes";
import { agentMessage } from "../transcript/transcriptMessages.testSupport";
import { COMPACTED_TITLE } from "./claudeEvents";
import { mergeClaudeTranscript } from "./claudeTranscriptMerge";

const stored = (id: string, role: string, text: string, fields: Partial<AgentMessage> = {}): AgentMessage => agentMessage({ id, role, text, ...fields });

const shown = (id: string, role: ConversationMessage["role"], text: string, fields: Partial<ConversationMessage> = {}): ConversationMessage => ({ id, role, text, ...fields });
const summary = (messages: ConversationMessage[]) => messages.map((message) => [message.id, message.text, message.agent?.label ?? null]);

describe("merging Claude's transcript", () => {
  it("completes a shorter text, adds what the stream missed, and skips what is already shown", () => {
    const merged = mergeClaudeTranscript(
      [shown("u1", "user", "Fix"), shown("a1", "assistant", "Done")],
      [stored("u1", "user", "Fix"), stored("a1", "assistant", "Done, tests pass."), stored("x9", "assistant", "Fix"), stored("n1", "assistant", "Later note"), stored("u1-dup", "user", "Fix")],
    );
    expect(summary(merged)).toEqual([
      ["u1", "Fix", null],
      ["a1", "Done, tests pass.", null],
      ["follow-x9", "Fix", null],
      ["follow-n1", "Later note", null],
    ]);
  });

  it("matches a sub-agent message by its provider id and takes its label over a generic one", () => {
    const merged = mergeClaudeTranscript(
      [shown("msg_7", "assistant", "Found it", { agent: { provider: "claude", label: "Claude · Agent · ab12cd" } })],
      [stored("subagent-ab12cd-msg_7", "assistant", "Found it", { agentId: "ab12cd", agentLabel: "Claude · Explore", agentActive: false })],
    );
    expect(merged).toEqual([{ id: "msg_7", role: "assistant", text: "Found it", agent: { provider: "claude", label: "Claude · Explore" }, observedAgentActive: false }]);
  });

  it("replaces a user-labelled message the transcript gives to a sub-agent", () => {
    const merged = mergeClaudeTranscript([shown("h1", "user", "report")], [stored("h1", "assistant", "report", { agentLabel: "Claude · abc", agentId: "abc" })]);
    expect(merged[0]).toMatchObject({ id: "h1", role: "assistant", agent: { label: "Claude · abc" }, observedAgentId: "abc" });
  });

  it("keeps a skill invocation as what the message shows when the transcript has its expansion", () => {
    const merged = mergeClaudeTranscript([shown("u1", "user", "/review")], [stored("u1", "user", "Base directory for this skill: /skills/review\nReview the diff")]);
    expect(merged[0]).toMatchObject({ text: "Base directory for this skill: /skills/review\nReview the diff", presentationText: "/review" });
  });

  it("fills the compaction card of the stream with the transcript's summary", () => {
    const live = shown("c-live", "activity", "", { activity: { id: "c-live", kind: "compaction", title: COMPACTED_TITLE, output: "Context before: 9 tokens", status: "completed" } });
    const merged = mergeClaudeTranscript([live], [stored("uuid-1", "activity", "", { activityKind: "compaction", activityTitle: "Claude compacted session.", activityOutput: "We built the parser." })]);
    expect(merged).toHaveLength(1);
    expect(merged[0]).toMatchObject({ id: "c-live", activity: { id: "c-live", kind: "compaction", title: "Claude compacted session.", output: "We built the parser." } });
  });

  it("brings only compactions and background reviews over as activities", () => {
    const merged = mergeClaudeTranscript([], [
      stored("t1", "activity", "", { activityKind: "command", activityTitle: "ls" }),
      stored("b1", "activity", "", { activityKind: "backgroundReview", activityTitle: "Nightly", activityOutput: "ok" }),
    ]);
    expect(merged.map((message) => [message.id, message.activity?.kind])).toEqual([["follow-b1", "backgroundReview"]]);
  });

  it("gives an unlabelled reply whose text occurs once the sub-agent of the transcript's copy", () => {
    const merged = mergeClaudeTranscript(
      [shown("r1", "assistant", "Subtask result"), shown("r2", "assistant", "Twice"), shown("r3", "assistant", "Twice")],
      [stored("subagent-zz-m1", "assistant", "Subtask result", { agentId: "zz", agentLabel: "Claude · Plan" }), stored("subagent-zz-m2", "assistant", "Twice", { agentId: "zz", agentLabel: "Claude · Plan" })],
    );
    expect(summary(merged)).toEqual([
      ["r1", "Subtask result", "Claude · Plan"],
      ["r2", "Twice", null],
      ["r3", "Twice", null],
    ]);
  });

  it("orders by the transcript's times, untimed messages staying after the one before them", () => {
    const merged = mergeClaudeTranscript(
      [shown("a", "user", "first"), shown("live", "status", "Claude turn stopped."), shown("b", "assistant", "second")],
      [stored("b", "assistant", "second", { occurredAt: "2025-01-01T10:00:05Z" }), stored("a", "user", "first", { occurredAt: "2025-01-01T10:00:09Z" })],
    );
    expect(merged.map((message) => message.id)).toEqual(["b", "a", "live"]);
  });
});
