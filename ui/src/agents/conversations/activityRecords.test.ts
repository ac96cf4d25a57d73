import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { FailingStorage, installMemoryStorage, type MemoryStorage } from "../../preferences/memoryStorage";
import {
  AGENT_SESSION_ACTIVITY_KEY,
  collapsedStart,
  readAgentSessionActivity,
  resetActivityWriteMemory,
  writeAgentSessionActivity,
  type AgentSessionActivityInput,
} from "./activityRecords";
import { AGENT_SESSION_ACTIVITY_EVENT } from "../../shell/windowEvents";

const NOW = 1_800_000_000_000;

const stored = (entries: unknown) => JSON.stringify(entries);
const entry = (id: string, updatedAt: number, extra: Record<string, unknown> = {}) => ({
  agent: "claude",
  id,
  repositoryPath: "/repo",
  emptyOrigin: false,
  updatedAt,
  title: "",
  lastMessage: "",
  ...extra,
});
const input = (sessionId: string, extra: Partial<AgentSessionActivityInput> = {}): AgentSessionActivityInput => ({
  agent: "claude",
  sessionId,
  repositoryPath: "/repo",
  title: "",
  updatedAt: NOW,
  ...extra,
});

let storage: MemoryStorage;
beforeEach(() => {
  storage = installMemoryStorage();
  resetActivityWriteMemory();
});

describe("reading the activity list", () => {
  it.each([
    ["nothing stored", null, []],
    ["text that is not JSON", "{", []],
    ["an object instead of a list", stored({ id: "a" }), []],
    [
      "entries of the wrong form dropped, the rest kept",
      stored([
        entry("a", 5),
        { ...entry("b", 4), agent: "gemini" },
        { ...entry("c", 3), id: "" },
        { ...entry("d", 2), updatedAt: "2" },
        { ...entry("e", 1), repositoryPath: 7 },
        "f",
      ]),
      ["a"],
    ],
    ["newest first", stored([entry("old", 1), entry("new", 9), entry("mid", 5)]), ["new", "mid", "old"]],
    ["one record per conversation, the first kept", stored([entry("a", 9, { title: "first" }), entry("a", 1, { title: "second" })]), ["a"]],
  ])("%s", (_name, value, ids) => {
    if (value !== null) storage.setItem(AGENT_SESSION_ACTIVITY_KEY, value);
    expect(readAgentSessionActivity(NOW).map((record) => record.sessionId)).toEqual(ids);
  });

  it("keeps the same id of the two agents apart", () => {
    storage.setItem(AGENT_SESSION_ACTIVITY_KEY, stored([entry("a", 2), entry("a", 1, { agent: "codex" })]));
    expect(readAgentSessionActivity(NOW).map((record) => record.agent)).toEqual(["claude", "codex"]);
  });

  it("checks each field and fills what is missing", () => {
    storage.setItem(
      AGENT_SESSION_ACTIVITY_KEY,
      stored([{ agent: "codex", id: "x", repositoryPath: "/r", updatedAt: NOW + 3_600_000, title: "t".repeat(300), lastMessage: ` one\n\n two\t${"m".repeat(600)}` }]),
    );
    const [record] = readAgentSessionActivity(NOW);
    expect(record).toMatchObject({ agent: "codex", sessionId: "x", repositoryPath: "/r", emptyOrigin: false, updatedAt: NOW + 60_000 });
    expect(record.title).toHaveLength(240);
    expect(record.lastMessage.startsWith("one two m")).toBe(true);
    expect(record.lastMessage).toHaveLength(500);
  });

  it("keeps the newest 500", () => {
    storage.setItem(AGENT_SESSION_ACTIVITY_KEY, stored(Array.from({ length: 510 }, (_, index) => entry(`s${index}`, index))));
    const records = readAgentSessionActivity(NOW);
    expect(records).toHaveLength(500);
    expect(records[0].sessionId).toBe("s509");
    expect(records[499].sessionId).toBe("s10");
  });
});

describe("writing an activity record", () => {
  it("stores the record in its stored form at the front", () => {
    storage.setItem(AGENT_SESSION_ACTIVITY_KEY, stored([entry("old", NOW - 10_000)]));
    writeAgentSessionActivity(input("new", { title: "Fix login", lastMessage: "Done  with\nit", emptyOrigin: true }), { now: NOW });
    expect(storage.getItem(AGENT_SESSION_ACTIVITY_KEY)).toBe(
      stored([
        { agent: "claude", id: "new", repositoryPath: "/repo", emptyOrigin: true, updatedAt: NOW, title: "Fix login", lastMessage: "Done with it" },
        entry("old", NOW - 10_000),
      ]),
    );
  });

  it("replaces the conversation's earlier record", () => {
    writeAgentSessionActivity(input("a", { title: "one", updatedAt: NOW - 5_000 }), { now: NOW - 5_000 });
    writeAgentSessionActivity(input("b", { updatedAt: NOW - 4_000 }), { now: NOW - 4_000 });
    writeAgentSessionActivity(input("a", { title: "two" }), { now: NOW });
    expect(readAgentSessionActivity(NOW).map((record) => [record.sessionId, record.title])).toEqual([
      ["a", "two"],
      ["b", ""],
    ]);
  });

  it("keeps the recorded time, and the list's order by it, when asked to", () => {
    writeAgentSessionActivity(input("a", { updatedAt: NOW - 9_000 }), { now: NOW - 9_000 });
    writeAgentSessionActivity(input("b", { updatedAt: NOW - 5_000 }), { now: NOW - 5_000 });
    writeAgentSessionActivity(input("a", { title: "Named" }), { now: NOW, keepTime: true });
    const records = readAgentSessionActivity(NOW);
    expect(records.map((record) => [record.sessionId, record.updatedAt, record.title])).toEqual([
      ["b", NOW - 5_000, ""],
      ["a", NOW - 9_000, "Named"],
    ]);
  });

  it("keeps the last message when a writer gives none", () => {
    writeAgentSessionActivity(input("a", { lastMessage: "Tests pass", updatedAt: NOW - 9_000 }), { now: NOW - 9_000 });
    writeAgentSessionActivity(input("a", { title: "Alias" }), { now: NOW, keepTime: true });
    expect(readAgentSessionActivity(NOW)[0].lastMessage).toBe("Tests pass");
  });

  it.each([
    ["the same record again within 2 s is skipped", 1_999, {}, NOW - 1_999],
    ["the same record after 2 s is written", 2_000, {}, NOW],
    ["a changed record within 2 s is written", 500, { lastMessage: "more" }, NOW],
  ])("%s", (_name, elapsed, change, expectedTime) => {
    writeAgentSessionActivity(input("a", { updatedAt: NOW - elapsed }), { now: NOW - elapsed });
    writeAgentSessionActivity(input("a", { ...change, updatedAt: NOW }), { now: NOW });
    expect(readAgentSessionActivity(NOW)[0].updatedAt).toBe(expectedTime);
  });

  it("keeps the newest 500 records", () => {
    storage.setItem(AGENT_SESSION_ACTIVITY_KEY, stored(Array.from({ length: 500 }, (_, index) => entry(`s${index}`, NOW - 1_000 - index))));
    const records = writeAgentSessionActivity(input("fresh"), { now: NOW });
    expect(records).toHaveLength(500);
    expect(records[0].sessionId).toBe("fresh");
    expect(records.some((record) => record.sessionId === "s499")).toBe(false);
  });

  it("goes on in memory when storage refuses the write", () => {
    (globalThis as { localStorage?: Storage }).localStorage = new FailingStorage();
    writeAgentSessionActivity(input("a", { title: "kept" }), { now: NOW });
    expect(readAgentSessionActivity(NOW).map((record) => record.title)).toEqual(["kept"]);
  });
});

describe("the change event", () => {
  let events: number;
  beforeEach(() => {
    events = 0;
    const target = new EventTarget();
    target.addEventListener(AGENT_SESSION_ACTIVITY_EVENT, () => (events += 1));
    (globalThis as { window?: unknown }).window = target;
  });
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });

  it("is sent after a write and not after a skipped one", () => {
    writeAgentSessionActivity(input("a"), { now: NOW });
    expect(events).toBe(1);
    writeAgentSessionActivity(input("a"), { now: NOW + 100 });
    expect(events).toBe(1);
  });
});

describe("the recorded start of a last message", () => {
  // What the record kept before it stopped reading at the start: the whole text collapsed.
  const whole = (text: string, length: number) => Array.from(text.replace(/\s+/g, " ").trim()).slice(0, length).join("");
  const pair = "\u{1F600}";

  it.each([
    ["empty", "", 5],
    ["shorter than the length", " a  b ", 5],
    ["exactly the length", "abcde", 5],
    ["a run of white space across the first cut", `${"a".repeat(23)}${" \n\t".repeat(40)}b c`, 5],
    ["leading white space longer than the first cut", `${" ".repeat(100)}one  two`, 5],
    ["a surrogate pair across the first cut", `${"a".repeat(23)}${pair.repeat(10)}`, 5],
    ["surrogate pairs up to the length", `${pair.repeat(30)}`, 24],
    ["white space right after the length", `${"a".repeat(5)}   ${"b".repeat(50)}`, 5],
    ["a long reply of short paragraphs", "A paragraph of a long reply.\n\n".repeat(10_000), 500],
  ])("matches the whole text collapsed: %s", (_name, text, length) => {
    expect(collapsedStart(text, length)).toBe(whole(text, length));
  });
});
