import { describe, expect, it } from "vitest";
import type { ConversationMessage } from "../conversation/conversationTypes";
import { asyncQuestionsOf, newestOpenQuestions, questionsAnswered } from "./codexAsyncQuestions";

describe("questions read from an agent message", () => {
  const branch = { title: "Which branch?", options: ["main", "dev"] };
  it.each([
    ["asyncQuestions with options", { asyncQuestions: [branch] }, [branch]],
    ["questions, the other field", { questions: [branch] }, [branch]],
    ["asyncQuestions before questions", { asyncQuestions: [branch], questions: [{ title: "Other?" }] }, [branch]],
    ["a question without options", { asyncQuestions: [{ title: "Why?" }] }, [{ title: "Why?", options: [] }]],
    ["blank and non-text options dropped", { asyncQuestions: [{ title: "Pick", options: ["a", "", 3, null, "b"] }] }, [{ title: "Pick", options: ["a", "b"] }]],
    [
      "malformed entries skipped beside a good one",
      { asyncQuestions: [null, "Which?", 7, { options: ["x"] }, { title: "  " }, { title: 5 }, { title: "Bad options", options: "yes" }, branch] },
      [branch],
    ],
    ["only malformed entries", { asyncQuestions: [{ title: "" }, [], { title: "Q", options: {} }] }, undefined],
    ["a field that is no list", { asyncQuestions: { title: "Which?" } }, undefined],
    ["no field", {}, undefined],
  ])("%s", (_case, item, expected) => {
    expect(asyncQuestionsOf({ type: "agentMessage", id: "a1", text: "…", ...item })).toEqual(expected);
  });
});

describe("which questions are still open", () => {
  const asking = (id: string): ConversationMessage => ({ id, role: "assistant", text: "?", asyncQuestions: [{ title: `Question ${id}`, options: [] }] });
  const user = (id: string): ConversationMessage => ({ id, role: "user", text: "answer" });
  const reply = (id: string): ConversationMessage => ({ id, role: "assistant", text: "done" });
  const activity = (id: string): ConversationMessage => ({ id, role: "activity", text: "", activity: { id, kind: "command", status: "completed" } });

  it.each([
    ["the newest of two, followed only by an activity and a reply", [asking("q1"), user("u1"), asking("q2"), activity("c1"), reply("r1")], "q2"],
    ["none once a user message follows", [asking("q1"), reply("r1"), user("u1")], null],
    ["none without questions", [user("u1"), reply("r1")], null],
  ])("%s", (_case, messages, expected) => {
    expect(newestOpenQuestions(messages)?.id ?? null).toBe(expected);
  });

  it("counts questions as answered only by a later user message", () => {
    const messages = [asking("q1"), user("u1"), asking("q2"), reply("r1")];
    expect([questionsAnswered(messages, "q1"), questionsAnswered(messages, "q2"), questionsAnswered(messages, "gone")]).toEqual([true, false, false]);
  });
});
