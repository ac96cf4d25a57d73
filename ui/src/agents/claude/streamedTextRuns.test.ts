import { describe, expect, it } from "vitest";
import type { ClaudeEvent } from "./claudeEvents";
import { joinStreamedText } from "./streamedTextRuns";

const delta = (text: string, data: Record<string, unknown> = { type: "stream_event" }): ClaudeEvent => ({
  sessionId: "claude-1",
  kind: "message/delta",
  conversationId: "c",
  text,
  requestId: null,
  requestMethod: null,
  data,
});
const other = (kind: string): ClaudeEvent => ({ ...delta(""), kind, text: null });

describe("joinStreamedText", () => {
  it("joins runs of one writer and keeps every other event and its place", () => {
    const sub = { type: "stream_event", parent_tool_use_id: "tool-1" };
    const joined = joinStreamedText([
      delta("a"),
      delta("b"),
      delta("x", sub),
      delta("y", sub),
      other("assistant/message"),
      delta("c"),
    ]);
    expect(joined.map((event) => [event.kind, event.text])).toEqual([
      ["message/delta", "ab"],
      ["message/delta", "xy"],
      ["assistant/message", null],
      ["message/delta", "c"],
    ]);
    expect(joined[1].data).toEqual(sub);
  });
});
