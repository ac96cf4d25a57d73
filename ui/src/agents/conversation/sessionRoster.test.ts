import { describe, expect, it } from "vitest";
import type { ConversationMessage } from "./conversationTypes";
import { sessionRoster, type ThreadDelegation } from "./sessionRoster";

const task = (id: string, label: string, status: "inProgress" | "completed" | "failed", detail?: string, threads?: string[]): ConversationMessage => ({
  id,
  role: "activity",
  text: "",
  activity: { id, kind: "agent", agent: { provider: threads ? "codex" : "claude", label }, status, detail, title: threads ? "the task" : undefined, agentThreadIds: threads },
});
const reply = (id: string, label: string, active?: boolean): ConversationMessage => ({ id, role: "assistant", text: "report", agent: { provider: "claude", label }, observedAgentActive: active });

describe("the agents of a session", () => {
  it.each([
    { name: "no sub-agent, no roster", messages: [], stored: [], threads: {}, roster: [] },
    {
      name: "stored delegations are finished and keep their instruction",
      messages: [],
      stored: [{ label: "Claude · Explore the parser", instruction: "Read src/parser" }],
      threads: {},
      roster: [["Explore the parser", "Completed", "Read src/parser"]],
    },
    {
      name: "a running card wins over the stored delegation and comes first",
      messages: [task("a", "Claude · Write tests", "completed", "Add cases"), task("b", "Claude · Explore the parser", "inProgress", "Read src/parser")],
      stored: [{ label: "Claude · Explore the parser", instruction: "Read src/parser" }],
      threads: {},
      roster: [
        ["Explore the parser", "Working", "Read src/parser"],
        ["Write tests", "Completed", "Add cases"],
      ],
    },
    {
      name: "a failed task is stopped; a task without instruction has none",
      messages: [task("a", "Claude · Lint", "failed")],
      stored: [],
      threads: {},
      roster: [["Lint", "Stopped", null]],
    },
    {
      name: "a sub-agent seen only in replies works until the transcript marks it inactive",
      messages: [reply("r1", "Claude · general-purpose · 1a2b3c"), reply("r2", "Claude · Reviewer", false)],
      stored: [],
      threads: {},
      roster: [
        ["general-purpose · 1a2b3c", "Working", null],
        ["Reviewer", "Completed", null],
      ],
    },
    {
      name: "a reply of a finished task's agent keeps the card's status",
      messages: [task("a", "Claude · Write tests", "completed", "Add cases"), reply("r", "Claude · Write tests")],
      stored: [],
      threads: {},
      roster: [["Write tests", "Completed", "Add cases"]],
    },
    {
      name: "a Codex task gives one entry per thread it reached, named by its sub-agent",
      messages: [task("t", "Codex · gpt-5", "inProgress", undefined, ["th1", "th2"])],
      stored: [],
      threads: { th1: { label: "Codex · worker one", instruction: "Fix the lexer" }, th2: { label: "Codex · worker two", instruction: null } },
      roster: [
        ["worker one", "Working", "Fix the lexer"],
        ["worker two", "Working", "the task"],
      ],
    },
  ] as { name: string; messages: ConversationMessage[]; stored: { label: string; instruction: string }[]; threads: Record<string, ThreadDelegation>; roster: unknown[] }[])("$name", ({ messages, stored, threads, roster }) => {
    expect(sessionRoster(messages, stored, threads).map((entry) => [entry.name, entry.status, entry.instruction])).toEqual(roster);
  });

  it("colours a pill by its name", () => {
    const [entry] = sessionRoster([reply("r", "Codex · Explorer")]);
    expect(entry.hue).toBe(sessionRoster([reply("r", "Claude · Explorer")])[0].hue);
  });
});
