// Mounting an agent tab's view in the test document, and the user's hands on its composer:
// typing (with the cursor at the end) and pressing keys in the text area.
import { act, type ReactElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { AGENT_NAMES } from "../conversation/agentNames";
import type { AgentKind } from "../workspace/agentWorkspaceTypes";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;

/** Renders the element into the test's one host (made on first use); later calls render again into it. */
export function render(element: ReactElement): HTMLElement {
  if (!host) {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  }
  act(() => root!.render(element));
  return host;
}

/** For `afterEach`: the view goes and the next test mounts a fresh one. */
export function unmountView(): void {
  act(() => root?.unmount());
  host?.remove();
  root = null;
  host = null;
}

export const composerText = (view: HTMLElement, agent: AgentKind) => view.querySelector<HTMLTextAreaElement>(`textarea[aria-label='Message ${AGENT_NAMES[agent]}']`)!;

export const sendButton = (view: HTMLElement, agent: AgentKind) => view.querySelector<HTMLButtonElement>(`button[aria-label='Send message to ${AGENT_NAMES[agent]}']`)!;

export function typeInto(area: HTMLTextAreaElement, text: string): void {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, text);
    area.setSelectionRange(text.length, text.length);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

export const pressKey = (area: HTMLTextAreaElement, init: KeyboardEventInit) => act(() => void area.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));
