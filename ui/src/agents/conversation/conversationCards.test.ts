// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { patchLines } from "../../review/diff/patchLines.testSupport";
import { commitRequestText } from "../requests/messageRequestTexts";
import { reviewMessage } from "../requests/reviewHandoff";
import type { Activity, ConversationMessage } from "./conversationTypes";
import type { ConversationViewProps } from "./ConversationView";
import { buttonNamed, click, mountView, settle, type MountedView } from "./conversationView.testSupport";
import { hunksFromPatchLines } from "./turnChanges";

let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  vi.useRealTimers();
});

const base = (messages: ConversationMessage[], extra: Partial<ConversationViewProps> = {}): ConversationViewProps => ({ agent: "claude", repositoryPath: "/repo", messages, visible: true, ...extra });
const user = (id: string, text: string, extra: Partial<ConversationMessage> = {}): ConversationMessage => ({ id, role: "user", text, ...extra });
const activity = (fields: Activity): ConversationMessage => ({ id: fields.id, role: "activity", text: "", activity: fields });
const text = (selector: string) => [...view!.host.querySelectorAll(selector)].map((element) => element.textContent);

describe("recognised user messages", () => {
  it("shows a review question as its card", () => {
    const message = reviewMessage({ repositoryPath: "/repo", file: "src/a.ts", selection: "+const a = 1;", note: "Why?", changeKind: "added", lineNumber: null, fullLine: "const a = 1; // set" });
    view = mountView(base([user("u", message)]));
    expect(text(".conversation-author")).toEqual(["Review context"]);
    expect(view.host.querySelector(".conversation-file-open")?.getAttribute("aria-label")).toBe("Open src/a.ts in the review");
    expect(view.host.querySelector('dd[title="Line number unavailable"]')?.textContent).toBe("—");
    expect(text(".conversation-card-line mark")).toEqual(["const a = 1;"]);
  });

  it("shows a commit request with a spinner and holds back its reply while the agent works", () => {
    const messages = [user("u", commitRequestText(2, null)), { id: "r", role: "assistant" as const, text: "Looking at the staged diff" }];
    view = mountView(base(messages, { working: true }));
    expect(text(".conversation-message-request strong, .conversation-message-request .conversation-card-note")).toEqual(["Generate commit message", "Generate from 2 staged files"]);
    expect(view.host.querySelector(".conversation-message-request .spinner")).not.toBeNull();
    expect(view.host.querySelector(".is-assistant")).toBeNull();
    view.render(base(messages, { working: false }));
    expect(view.host.querySelector(".conversation-message-request .spinner")).toBeNull();
    expect(text(".is-assistant .conversation-markdown")).toEqual(["Looking at the staged diff\n"]);
  });

  it("shows the created commit message as its card", () => {
    const answer = '<vellumark-commit-message>{"subject":"Fix the parser","description":"- Handles CRLF"}</vellumark-commit-message>';
    view = mountView(base([{ id: "r", role: "assistant", text: answer }]));
    expect(text(".conversation-created-message > *")).toEqual(["Created commit message", "Fix the parser", "- Handles CRLF"]);
  });

  it("lists shared files and images without their markers", async () => {
    view = mountView(
      base([user("u", "Look at these\n[Attached file: /store/agent-file-17-2-notes.txt]\n[Attached image: /store/a.png]\n[Attached image: /store/broken.png]", { imageAttachments: [{ path: "/mem/b.png", previewUrl: "blob:b" }] })]),
    );
    await settle();
    expect(text(".conversation-user-text")).toEqual(["Look at these"]);
    expect(text(".conversation-shared-files li")).toEqual(["notes.txt"]);
    expect([...view.host.querySelectorAll(".conversation-images img")].map((image) => image.getAttribute("src"))).toEqual(["blob:b", "blob:preview-of-/store/a.png"]);
  });

  it("shows an invoked command and the settings a message was sent with", () => {
    view = mountView(base([user("u", "/review src/a.ts", { requestModel: "claude-opus-4-1", requestEffort: "high" }), user("v", "hi", { requestModel: null, requestEffort: "low" })]));
    expect(text(".conversation-invoked-command code")).toEqual(["/review src/a.ts"]);
    expect(text(".conversation-request-settings")).toEqual(["claude-opus-4-1 (high)", "default (low)"]);
  });
});

describe("activity cards", () => {
  it("shows the heading, the body and the output of a command", () => {
    view = mountView(base([activity({ id: "c", kind: "command", command: "npm run test -- --watch", cwd: "/repo", output: "3 passed", status: "completed" })]));
    expect(text(".conversation-activity-label")).toEqual(["Bash"]);
    expect(text(".conversation-activity-status")).toEqual(["✓"]);
    expect(text(".conversation-field-name")).toEqual(["Command", "Output"]);
    click(view.host.querySelector(".conversation-activity-heading"));
    expect(text(".conversation-activity-summary")).toEqual(["npm run test"]);
  });

  it("starts a compaction folded, with its default output", () => {
    view = mountView(base([activity({ id: "k", kind: "compaction", status: "completed" })], { agent: "codex" }));
    expect(text(".conversation-activity-label")).toEqual(["Codex compacted session."]);
    expect(view.host.querySelector(".conversation-activity-body")).toBeNull();
    click(view.host.querySelector(".conversation-activity-heading"));
    expect(text(".conversation-activity-output")).toEqual(["Codex did not provide a summary for this compaction."]);
  });

  it("nests a delegated task's activities in its card", () => {
    view = mountView(base([activity({ id: "t", kind: "agent", title: "Explore", status: "inProgress" }), activity({ id: "c", kind: "command", command: "ls", parentTaskId: "t" })]));
    expect(view.host.querySelectorAll(".conversation-activity .conversation-activity-children .conversation-activity")).toHaveLength(1);
  });

  it("folds a completed File changes card after 5 s unless opened by hand", () => {
    vi.useFakeTimers();
    const card = (status: Activity["status"]) => activity({ id: "turn-changes-1", kind: "fileChange", title: "Changes from this turn", status, files: [{ path: "a.ts", additions: 1, deletions: 0, hunks: [] }] });
    view = mountView(base([card("inProgress")]));
    act(() => void vi.advanceTimersByTime(6000));
    expect(view.host.querySelector(".conversation-activity-body")).not.toBeNull();
    view.render(base([card("completed")]));
    act(() => void vi.advanceTimersByTime(4999));
    expect(view.host.querySelector(".conversation-activity-body")).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(view.host.querySelector(".conversation-activity-body")).toBeNull();
    click(view.host.querySelector(".conversation-activity-heading"));
    act(() => void vi.advanceTimersByTime(10000));
    expect(view.host.querySelector(".conversation-activity-body")).not.toBeNull();
  });
});

describe("the hunks of the turn's changes", () => {
  const PATCH = "@@ -1 +1 @@\n-a\n+A\n@@ -10,2 +10,3 @@\n b\n+c\n+d";
  const hunks = hunksFromPatchLines(patchLines(PATCH));
  const card = (status: Activity["status"]) =>
    activity({ id: "turn-changes-1", kind: "fileChange", title: "Changes from this turn", status, files: [{ path: "src/f.ts", additions: 3, deletions: 1, hunks }] });

  function mountCard(status: Activity["status"], extra: Partial<ConversationViewProps> = {}) {
    const applied: string[] = [];
    const opened: unknown[] = [];
    view = mountView(
      base([card(status)], {
        onChangesApplied: () => applied.push("refresh"),
        onOpenFile: (request) => {
          opened.push(request);
          return request.hunkIndex !== 7;
        },
        ...extra,
      }),
    );
    view.backend.patch = patchLines(PATCH);
    return { applied, opened, hunk: (index: number) => view!.host.querySelectorAll(".conversation-hunk")[index] };
  }

  it("approves and stages a hunk that is unchanged", async () => {
    const mounted = mountCard("inProgress");
    const button = buttonNamed(mounted.hunk(1), "Approve & stage")!;
    click(button);
    await settle();
    expect(view!.backend.calls).toEqual([
      ["readPatch", "/repo", "src/f.ts"],
      ["applyWorkingTreeHunk", { path: "/repo", staged: false, filePath: "src/f.ts", hunkIndex: 1, action: "stage", expectedFingerprint: hunks[1].fingerprint }],
    ]);
    expect([button.textContent, button.disabled, mounted.hunk(1).querySelector(".conversation-hunk-notice")?.textContent, mounted.applied]).toEqual(["Staged", true, "Approved and staged this hunk.", ["refresh"]]);
  });

  it("stages nothing when the hunk changed since the review", async () => {
    const mounted = mountCard("inProgress");
    view!.backend.patch = patchLines("@@ -1 +1 @@\n-a\n+A");
    click(buttonNamed(mounted.hunk(1), "Approve & stage"));
    await settle();
    expect(view!.backend.calls.map(([name]) => name)).toEqual(["readPatch"]);
    expect(mounted.hunk(1).querySelector(".conversation-hunk-notice")?.textContent).toBe("This hunk has changed. Review the updated preview before staging.");
  });

  it("offers Revert only once the turn completed, asks first, then opens the file", async () => {
    expect(buttonNamed(mountCard("inProgress").hunk(0), "Revert")).toBeUndefined();
    view!.unmount();
    const mounted = mountCard("completed");
    click(buttonNamed(mounted.hunk(0), "Revert"));
    await settle();
    expect(view!.backend.calls.map(([name]) => name)).toEqual(["confirm", "readPatch", "applyWorkingTreeHunk"]);
    expect(view!.backend.calls[0]).toEqual(["confirm", 'Discard this agent change in "src/f.ts"? This cannot be undone.']);
    expect(mounted.opened).toEqual([{ path: "src/f.ts" }]);
    expect(mounted.hunk(0).querySelector(".conversation-hunk-notice")?.textContent).toBe("Agent change reverted.");
  });

  it("sends a revision of a hunk as a comment on it", () => {
    const sent: string[] = [];
    const mounted = mountCard("completed", { onHunkRevise: (message) => sent.push(message) });
    click(buttonNamed(mounted.hunk(1), "Revise"));
    const popover = document.body.querySelector(".conversation-comment-popover")!;
    expect([popover.getAttribute("aria-label"), popover.querySelector(".conversation-comment-context")?.textContent, popover.querySelector("textarea")?.placeholder]).toEqual([
      "Revise with Claude",
      "src/f.ts · lines 10–12",
      "Describe what should change",
    ]);
    const field = popover.querySelector("textarea")!;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setter.call(field, "Use a loop");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => void field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(sent).toEqual(["Response excerpt:\n> Agent change in src/f.ts\n> @@ -10,2 +10,3 @@\n>  b\n> +c\n> +d\n\nReply: Use a loop"]);
    expect(document.body.querySelector(".conversation-comment-popover")).toBeNull();
  });

  it("says a hunk is gone when the review no longer has it", async () => {
    const staleHunks = [{ ...hunks[0], index: 7 }];
    view = mountView(base([activity({ id: "f", kind: "fileChange", status: "completed", files: [{ path: "src/f.ts", additions: 1, deletions: 1, hunks: staleHunks }] })], { onOpenFile: (request) => request.hunkIndex !== 7 }));
    click(view.host.querySelector(".conversation-hunk-header"));
    await settle();
    expect(text(".conversation-hunk-notice")).toEqual(["This change is no longer in the current working tree. It may already have been committed; hunk unavailable."]);
  });
});

describe("the frame of the conversation", () => {
  it("shows the start surface while empty, and the error and status lines", () => {
    view = mountView(base([], { emptyState: "Start a conversation with Claude" }));
    expect(view.host.textContent).toBe("Start a conversation with Claude");
    view.render(base([], { emptyState: "Start a conversation with Claude", error: "Claude Code is disabled or its executable is unavailable", statusLine: "Starting Claude…" }));
    expect([text(".conversation-error"), text(".conversation-status-line")]).toEqual([["Claude Code is disabled or its executable is unavailable"], ["Starting Claude…"]]);
  });

  it("draws a request through the provider's card, marked with its id", () => {
    const request: ConversationMessage = { id: "m", role: "interaction", text: "", interaction: { id: "claude:7", provider: "claude", kind: "approval", requestId: "7", title: "Approve", description: "", details: [] } };
    view = mountView(base([request], { renderInteraction: (message) => `card for ${message.interaction?.id}` }));
    expect(view.host.querySelector('[data-request-id="claude:7"]')?.textContent).toBe("card for claude:7");
  });
});
