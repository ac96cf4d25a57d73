import { describe, expect, it } from "vitest";
import { normaliseQuestionHistory, withQuestion, type QuestionRecord } from "./questionHistory";

const DAY = 24 * 60 * 60 * 1000;
const NOW = 100 * DAY;
const record = (id: string, over: Partial<QuestionRecord> = {}): QuestionRecord => ({ id, question: "q", answer: "", createdAt: NOW, ...over });

describe("question history", () => {
  it("keeps the newest 20 questions of a file", () => {
    let history = {};
    for (let index = 1; index <= 22; index += 1) history = withQuestion(history, "k", record(String(index)));
    const kept = (history as Record<string, QuestionRecord[]>).k ?? [];
    expect(kept).toHaveLength(20);
    expect(kept[0]?.id).toBe("3");
    expect(kept[19]?.id).toBe("22");
  });

  it("drops what is older than 30 days, not a record, or under no list", () => {
    const stored = {
      "/r\u0000a": [record("old", { createdAt: NOW - 31 * DAY }), record("kept", { createdAt: NOW - 29 * DAY }), { id: 3 }, "text"],
      "/r\u0000b": [record("gone", { createdAt: NOW - 40 * DAY })],
      "/r\u0000c": "not a list",
    };
    expect(normaliseQuestionHistory(stored, NOW)).toEqual({ "/r\u0000a": [record("kept", { createdAt: NOW - 29 * DAY })] });
  });

  it.each([null, [], "x", 4])("reads %j as no history", (value) => {
    expect(normaliseQuestionHistory(value, NOW)).toEqual({});
  });

  it("cuts questions to their first 4,000 and answers to their last 24,000 characters", () => {
    const question = "q".repeat(4_001);
    const answer = `${"a".repeat(10)}${"z".repeat(24_000)}`;
    const [kept] = normaliseQuestionHistory({ k: [record("1", { question, answer })] }, NOW).k ?? [];
    expect(kept?.question).toBe("q".repeat(4_000));
    expect(kept?.answer).toBe(`[Earlier agent output omitted]\n${"z".repeat(24_000)}`);
  });
});
