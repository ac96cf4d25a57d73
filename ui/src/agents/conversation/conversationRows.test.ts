import { describe, expect, it } from "vitest";
import { commitRequestText } from "../requests/messageRequestTexts";
import type { ConversationMessage } from "./conversationTypes";
import { conversationRows, visibleUserText, type ConversationRow } from "./conversationRows";

const user = (id: string, text: string): ConversationMessage => ({ id, role: "user", text });
const reply = (id: string, text = "ok"): ConversationMessage => ({ id, role: "assistant", text });
const task = (id: string, parentTaskId?: string): ConversationMessage => ({ id, role: "activity", text: "", activity: { id, kind: "agent", parentTaskId } });
const shape = (rows: ConversationRow[]): unknown => rows.map((row) => (row.children.length ? [row.message.id, shape(row.children)] : row.message.id));

describe("conversation rows", () => {
  it("nests a delegated task's activities under its card, in order", () => {
    const rows = conversationRows([user("u", "go"), task("t"), task("c1", "t"), reply("r"), task("c2", "t"), task("g", "c1")], false);
    expect(shape(rows)).toEqual(["u", ["t", [["c1", ["g"]], "c2"]], "r"]);
  });

  it("keeps activities of an unknown task at the top", () => {
    expect(shape(conversationRows([task("c", "missing"), task("self", "self")], false))).toEqual(["c", "self"]);
  });

  it("holds back the reply to a commit request while the agent works on it", () => {
    const messages = [user("u1", "hi"), reply("r1"), user("u2", commitRequestText(2, null)), reply("r2", "thinking"), task("a")];
    const working = conversationRows(messages, true);
    expect(shape(working)).toEqual(["u1", "r1", "u2", "a"]);
    expect(working.find((row) => row.message.id === "u2")?.requestRunning).toBe(true);
    expect(shape(conversationRows(messages, false))).toEqual(["u1", "r1", "u2", "r2", "a"]);
  });

  it("does not hold back replies to an ordinary message", () => {
    expect(shape(conversationRows([user("u", "hi"), reply("r")], true))).toEqual(["u", "r"]);
  });

  it("reveals only the agent's own newest reply since the last user message", () => {
    const animated = (id: string, extra: Partial<ConversationMessage> = {}): ConversationMessage => ({ ...reply(id), animate: true, ...extra });
    const rows = conversationRows([animated("old"), user("u", "next"), animated("a"), animated("b"), animated("sub", { agent: { provider: "claude", label: "Claude · Explore" } })], false);
    expect(rows.filter((row) => row.animates).map((row) => row.message.id)).toEqual(["b"]);
    expect(conversationRows([user("u", "x"), reply("plain")], false)[1].animates).toBe(false);
  });

  it("shows a local command text as the command typed", () => {
    const message = user("u", "<command-name>/review</command-name><command-message>review</command-message><command-args>a.ts</command-args>");
    expect(visibleUserText(message)).toBe("/review a.ts");
    expect(visibleUserText({ ...message, presentationText: "/other" })).toBe("/other");
  });
});
