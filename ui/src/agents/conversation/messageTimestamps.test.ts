import { describe, expect, it } from "vitest";
import type { ConversationMessage } from "./conversationTypes";
import { messageStamps, stampMessages } from "./messageTimestamps";

describe("message times", () => {
  it("keeps a given time, the first time seen for an id, and stamps new ones with the current time", () => {
    const known = messageStamps();
    const first: ConversationMessage[] = [
      { id: "a", role: "user", text: "hi", occurredAt: "2026-01-01T09:00:00Z" },
      { id: "b", role: "assistant", text: "hel" },
    ];
    expect(stampMessages(first, known, () => "T1").map((message) => message.occurredAt)).toEqual(["2026-01-01T09:00:00Z", "T1"]);
    const second: ConversationMessage[] = [...first.slice(0, 1), { id: "b", role: "assistant", text: "hello" }, { id: "c", role: "status", text: "done" }];
    expect(stampMessages(second, known, () => "T2").map((message) => message.occurredAt)).toEqual(["2026-01-01T09:00:00Z", "T1", "T2"]);
  });

  it("gives the same message the same stamped message, so it is not drawn again", () => {
    const known = messageStamps();
    const message: ConversationMessage = { id: "a", role: "user", text: "hi" };
    const [once] = stampMessages([message], known, () => "T1");
    expect(stampMessages([message], known, () => "T2")[0]).toBe(once);
  });

  it("returns messages that have a time unchanged", () => {
    const message: ConversationMessage = { id: "a", role: "user", text: "hi", occurredAt: "x" };
    expect(stampMessages([message], messageStamps(), () => "now")[0]).toBe(message);
  });
});
