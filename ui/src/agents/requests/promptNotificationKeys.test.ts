// @vitest-environment jsdom
// The notification stack's keys go through the window's one prompt-shortcut handler, where the
// first notification comes before the others and before a card inside a conversation.
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CARD_PRIORITY, promptShortcuts } from "../claude/promptShortcuts";
import type { AgentWorkspace } from "../workspace/agentWorkspaceTypes";
import { combinedTab } from "./agentTabs.testSupport";
import { AgentRequestsContext, type AgentRequests } from "./AgentRequestsProvider";
import { PromptNotifications } from "./PromptNotifications";
import { SessionPrompts, type InteractionNotificationRequest } from "./promptRequests";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const cleanups: (() => void)[] = [];
afterEach(() => {
  for (const cleanup of cleanups.splice(0).reverse()) cleanup();
});

function approval(tabId: number, onResolve: (result: unknown) => void): InteractionNotificationRequest {
  const id = `claude:${tabId}`;
  return {
    id,
    inlineVisible: false,
    title: "Approve Claude Bash",
    description: "Claude wants to run the tests.",
    interaction: { id, provider: "claude", kind: "approval", requestId: String(tabId), title: "Approve Claude Bash", command: "npm test" },
    onResolve,
  };
}

/** The stack for two hidden tabs, mounted (inside a hidden panel when asked). */
function mountStack(hidden = false) {
  const prompts = new SessionPrompts();
  const workspace = {
    availableAgents: { claude: true, claudePath: "/c", codex: false, codexPath: null },
    columnOpen: true,
    activeTabId: 9,
    tabs: [combinedTab(1, "claude", "/r", { alias: "First" }), combinedTab(2, "claude", "/r", { alias: "Second" }), combinedTab(9, "claude", "/r")],
  } as unknown as AgentWorkspace;
  const requests = { workspace, prompts, host: { openConversation: () => undefined } } as unknown as AgentRequests;
  const host = document.createElement("div");
  if (hidden) host.setAttribute("aria-hidden", "true");
  document.body.append(host);
  const root: Root = createRoot(host);
  act(() => root.render(createElement(AgentRequestsContext.Provider, { value: requests }, createElement(PromptNotifications))));
  cleanups.push(() => {
    act(() => root.unmount());
    host.remove();
  });
  return prompts;
}

/** A pending card in a conversation, answering Ctrl/Cmd+1 and +2. */
function inlineCard() {
  const root = document.createElement("section");
  const clicks: number[] = [];
  for (const digit of [1, 2]) {
    const button = document.createElement("button");
    button.setAttribute("aria-keyshortcuts", `Control+${digit} Meta+${digit}`);
    button.addEventListener("click", () => clicks.push(digit));
    root.append(button);
  }
  document.body.append(root);
  const stop = promptShortcuts.register({ root: () => root, priority: CARD_PRIORITY });
  cleanups.push(() => {
    stop();
    root.remove();
  });
  return clicks;
}

// An answer settles after the click: the stack's sending state is let through too.
async function press(key: string, modifiers: KeyboardEventInit = { ctrlKey: true }): Promise<KeyboardEvent> {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers });
  await act(async () => void document.body.dispatchEvent(event));
  return event;
}

describe("keys with notifications in the stack", () => {
  it("the first notification takes the key over the others and over an inline card", async () => {
    const card = inlineCard();
    const prompts = mountStack();
    const first = vi.fn();
    const second = vi.fn();
    act(() => {
      prompts.set(1, approval(1, first));
      prompts.set(2, approval(2, second));
    });
    expect((await press("1")).defaultPrevented).toBe(true);
    expect(first.mock.calls).toEqual([[{ behavior: "allow" }]]);
    expect(second).not.toHaveBeenCalled();
    expect(card).toEqual([]);
  });

  it("once the first notification is answered, the next one moves up and takes the key", async () => {
    const card = inlineCard();
    const prompts = mountStack();
    const second = vi.fn();
    act(() => {
      prompts.set(1, approval(1, () => undefined));
      prompts.set(2, approval(2, second));
    });
    act(() => prompts.set(1, null));
    await press("3", { metaKey: true });
    expect(second.mock.calls).toEqual([[{ behavior: "deny", message: "Rejected by user." }]]);
    expect(card).toEqual([]);
  });

  it("consumes a digit that no notification button answers, clicking nothing", async () => {
    const card = inlineCard();
    const prompts = mountStack();
    const first = vi.fn();
    act(() => prompts.set(1, approval(1, first)));
    expect((await press("7")).defaultPrevented).toBe(true);
    expect([first.mock.calls, card]).toEqual([[], []]);
  });

  it("a hidden stack leaves the key to the inline card", async () => {
    const card = inlineCard();
    const prompts = mountStack(true);
    const first = vi.fn();
    act(() => prompts.set(1, approval(1, first)));
    await press("2");
    expect(card).toEqual([2]);
    expect(first).not.toHaveBeenCalled();
  });

  it("without notifications the inline card takes the key again", async () => {
    const card = inlineCard();
    const prompts = mountStack();
    act(() => prompts.set(1, approval(1, () => undefined)));
    act(() => prompts.set(1, null));
    await press("1");
    expect(card).toEqual([1]);
  });
});
