// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { ConversationMessage } from "./conversationTypes";
import { buttonNamed, click, mountView, settle, type MountedView } from "./conversationView.testSupport";

let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  window.getSelection()?.removeAllRanges();
});

const reply: ConversationMessage = { id: "r", role: "assistant", text: "## Findings\n\nThe parser **drops** the last line." };

function selectReply(): void {
  const node = document.querySelector(".conversation-markdown");
  if (!node) throw new Error("no reply");
  const range = document.createRange();
  range.selectNodeContents(node);
  window.getSelection()?.removeAllRanges();
  window.getSelection()?.addRange(range);
}

function rightClick(target: Element | null): void {
  if (!target) throw new Error("nothing to press");
  act(() => {
    target.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 50 }));
  });
}

describe("the selection menu of a conversation", () => {
  it("comments on the selected reply text as a response reference", async () => {
    const sent: string[] = [];
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply], visible: true, onComment: (text) => sent.push(text) });
    view.frames.runFrame();
    selectReply();
    rightClick(document.querySelector(".conversation-markdown h2"));
    const menu = document.querySelector(".conversation-selection-menu");
    expect([...(menu?.querySelectorAll("button") ?? [])].map((button) => button.textContent)).toEqual(["Comment to Claude", "Copy"]);

    click(buttonNamed(document.body, "Comment to Claude"));
    const popover = document.querySelector(".conversation-comment-popover");
    expect(document.querySelector(".conversation-selection-menu")).toBeNull();
    expect(popover?.querySelector(".conversation-comment-title")?.textContent).toBe("Comment to Claude");
    const area = popover?.querySelector("textarea") as HTMLTextAreaElement;
    expect(area.placeholder).toBe("type your question here");
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")?.set;
      setter?.call(area, "why?");
      area.dispatchEvent(new Event("input", { bubbles: true }));
    });
    act(() => {
      area.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    });
    expect(sent).toEqual(["Response excerpt:\n> ## Findings\n> \n> The parser **drops** the last line.\n\nReply: why?"]);
    expect(document.querySelector(".conversation-comment-popover")).toBeNull();
  });

  it("copies the selection as Markdown and reports a refused clipboard", async () => {
    view = mountView({ agent: "codex", repositoryPath: "/repo", messages: [reply], visible: true, onComment: () => undefined });
    view.frames.runFrame();
    selectReply();
    rightClick(document.querySelector(".conversation-markdown p"));
    click(buttonNamed(document.body, "Copy"));
    await settle();
    expect(view.backend.calls).toContainEqual(["copyText", "## Findings\n\nThe parser **drops** the last line."]);

    view.backend.copyText = async () => {
      throw new Error("not allowed");
    };
    selectReply();
    rightClick(document.querySelector(".conversation-markdown p"));
    click(buttonNamed(document.body, "Copy"));
    await settle();
    expect(view.backend.calls).toContainEqual(["alert", "Could not copy selected text: not allowed"]);
  });

  it("leaves the web view's menu alone without a selection, and everywhere in a read-only conversation", () => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply], visible: true, onComment: () => undefined });
    view.frames.runFrame();
    rightClick(document.querySelector(".conversation-markdown p"));
    expect(document.querySelector(".conversation-selection-menu")).toBeNull();
    view.render({ agent: "claude", repositoryPath: "/repo", messages: [reply], visible: true });
    selectReply();
    rightClick(document.querySelector(".conversation-markdown p"));
    expect(document.querySelector(".conversation-selection-menu")).toBeNull();
  });
});
