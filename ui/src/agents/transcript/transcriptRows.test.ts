import { describe, expect, it } from "vitest";
import { transcriptRows, withoutAttachmentMarkers, type ActivityRow, type MessageRow } from "./transcriptRows";
import { agentMessage } from "./transcriptMessages.testSupport";

describe("transcript rows", () => {
  it("shows user and assistant messages with their authors, in order", () => {
    const rows = transcriptRows("codex", [
      agentMessage({ id: "u1", role: "user", text: "Explain the build", occurredAt: "2026-12-16T10:00:00Z" }),
      agentMessage({ id: "a1", role: "assistant", text: "It uses CMake." }),
    ]);
    expect(rows.map((row) => [row.kind, (row as MessageRow).author, (row as MessageRow).text])).toEqual([
      ["message", "You", "Explain the build"],
      ["message", "Codex", "It uses CMake."],
    ]);
  });

  it("joins a tool call and its output, which share an id, into one card where the call was", () => {
    const rows = transcriptRows("codex", [
      agentMessage({ id: "tool-1", role: "activity", activityKind: "command", activityTitle: "npm run test -- --watch", activityDetail: "/work", activityStatus: null }),
      agentMessage({ id: "a1", text: "Running the tests." }),
      agentMessage({ id: "tool-1", role: "activity", activityKind: "command", activityTitle: "", activityOutput: "3 passed", activityStatus: "completed" }),
    ]);
    expect(rows.map((row) => row.id)).toEqual(["tool-1", "a1"]);
    const card = rows[0] as ActivityRow;
    expect(card).toMatchObject({ label: "Command", title: "npm run test -- --watch", detail: "/work", output: "3 passed", status: "completed", summary: "npm run test" });
  });

  it("keeps the longer text of a message written in several records", () => {
    const rows = transcriptRows("claude", [agentMessage({ id: "m", text: "Part one and two" }), agentMessage({ id: "m", text: "Part one" })]);
    expect((rows[0] as MessageRow).text).toBe("Part one and two");
  });

  it.each([
    ["claude", "command", "Bash", false],
    ["codex", "command", "Command", false],
    ["claude", "compaction", "Claude compacted session.", true],
    ["codex", "compaction", "Codex compacted session.", true],
    ["claude", "backgroundReview", "Background review", false],
    ["codex", "fileChange", "File changes", false],
  ] as const)("labels a %s %s activity %j", (agent, kind, label, folded) => {
    const [row] = transcriptRows(agent, [agentMessage({ id: "x", role: "activity", activityKind: kind, activityTitle: "t" })]) as ActivityRow[];
    expect([row.label, row.startsCollapsed]).toEqual([label, folded]);
  });

  it("counts the changed files of a file-change card and keeps their line counts", () => {
    const files = [
      { path: "src/a.ts", additions: 4, deletions: 1, hunks: [] },
      { path: "src/b.ts", additions: 0, deletions: 2, hunks: [] },
    ];
    const [row] = transcriptRows("codex", [agentMessage({ id: "p", role: "activity", activityKind: "fileChange", activityTitle: "File changes", activityFiles: files })]) as ActivityRow[];
    expect(row.summary).toBe("2 files");
    expect(row.files).toEqual(files);
  });

  it("marks sub-agent items with a pill named without the agent prefix, running while active", () => {
    const rows = transcriptRows("codex", [
      agentMessage({ id: "subagent-r-1", text: "Reviewing", agentLabel: "Codex · code review bot", agentId: "r", agentActive: true }),
      agentMessage({ id: "subagent-s-1", text: "Done", agentLabel: "Claude · Explore · 1a2b3c", agentId: "s", agentActive: false }),
    ]) as MessageRow[];
    expect(rows.map((row) => [row.author, row.subagent?.name, row.subagent?.running])).toEqual([
      ["Codex · code review bot", "code review bot", true],
      ["Claude · Explore · 1a2b3c", "Explore · 1a2b3c", false],
    ]);
  });

  it("drops messages left empty and items of other roles", () => {
    const rows = transcriptRows("claude", [agentMessage({ id: "e", text: "   " }), agentMessage({ id: "s", role: "status", text: "x" })]);
    expect(rows).toEqual([]);
  });

  it("lists attachments named by markers or by image paths, once each", () => {
    const [row] = transcriptRows("codex", [
      agentMessage({ id: "u", role: "user", text: "Look [Attached image: /tmp/a.png]", imagePaths: ["/tmp/a.png", "/tmp/b.png"] }),
    ]) as MessageRow[];
    expect([row.text, row.attachments]).toEqual(["Look", ["/tmp/a.png", "/tmp/b.png"]]);
  });
});

describe("attachment markers", () => {
  it.each([
    ["no marker", "plain text", "plain text", []],
    ["an image", "See [Attached image: /tmp/x.png] here", "See  here", ["/tmp/x.png"]],
    ["a file and an image", "[Attached file: /a/b.txt]\n[Attached image: /c.png]\nWhy?", "Why?", ["/a/b.txt", "/c.png"]],
  ])("%s", (_name, text, shown, paths) => {
    expect(withoutAttachmentMarkers(text)).toEqual({ text: shown, paths });
  });
});
