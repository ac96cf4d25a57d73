// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ConversationMessage, Interaction } from "../conversation/conversationTypes";
import { ClaudeRequestCard } from "./ClaudeRequestCard";
import { FIRST_NOTIFICATION_PRIORITY, promptShortcuts } from "./promptShortcuts";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const approval: Interaction = { id: "claude:r1", provider: "claude", kind: "approval", requestId: "r1", title: "Approve Claude Bash", description: "Clean", details: [{ label: "Tool", value: "Bash" }], command: "rm -rf build", toolName: "Bash" };
const questions: Interaction = {
  id: "claude:q1",
  provider: "claude",
  kind: "input",
  requestId: "q1",
  title: "Claude is asking for input",
  description: "Answer the questions below to continue the turn.",
  details: [],
  questions: [
    { id: "Tests", header: "Tests", question: "Which tests?", options: [{ label: "A" }, { label: "B" }, { label: "C" }], multiSelect: true },
    { id: "Name", header: "Name", question: "Which name?", options: [] },
  ],
};

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
});

function mount(interaction: Interaction, onAnswer: (result: unknown) => void, hidden = false) {
  host = document.createElement("div");
  if (hidden) host.setAttribute("aria-hidden", "true");
  document.body.append(host);
  root = createRoot(host);
  const message: ConversationMessage = { id: interaction.id, role: "interaction", text: interaction.title, interaction };
  act(() =>
    root!.render(createElement(ClaudeRequestCard, { message, pending: true, responding: false, error: null, onAnswer, onVisible: () => undefined, focusComposer: () => undefined, onSteer: () => undefined })),
  );
  return host;
}

const press = (key: string, modifiers: KeyboardEventInit) => act(() => void document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers })));
const buttonNamed = (within: HTMLElement, name: string) => [...within.querySelectorAll("button")].find((button) => button.textContent?.startsWith(name))!;

describe("the approval card", () => {
  it("approves for the session on Ctrl+2 and rejects on Cmd+3", () => {
    const onAnswer = vi.fn();
    mount(approval, onAnswer);
    press("2", { ctrlKey: true });
    press("3", { metaKey: true });
    expect(onAnswer.mock.calls.map(([result]) => JSON.stringify(result))).toEqual(['{"behavior":"allow","sessionPermission":true}', '{"behavior":"deny","message":"Rejected by user."}']);
  });

  it("leaves the key to the first notification", () => {
    const onAnswer = vi.fn();
    mount(approval, onAnswer);
    const notification = document.createElement("section");
    const approve = document.createElement("button");
    approve.setAttribute("aria-keyshortcuts", "Control+1 Meta+1");
    const clicked = vi.fn();
    approve.addEventListener("click", clicked);
    notification.append(approve);
    document.body.append(notification);
    const stop = promptShortcuts.register({ root: () => notification, priority: FIRST_NOTIFICATION_PRIORITY });
    press("1", { metaKey: true });
    stop();
    notification.remove();
    expect(clicked).toHaveBeenCalledTimes(1);
    expect(onAnswer).not.toHaveBeenCalled();
  });

  it("takes no key while it is inside a hidden panel", () => {
    const onAnswer = vi.fn();
    mount(approval, onAnswer, true);
    press("1", { ctrlKey: true });
    expect(onAnswer).not.toHaveBeenCalled();
  });
});

describe("the questions card", () => {
  it("enables Submit only when both questions are answered, and sends two chosen options as one answer", () => {
    const onAnswer = vi.fn();
    const card = mount(questions, onAnswer);
    const submit = () => buttonNamed(card, "Submit answers");
    const check = (label: string) => act(() => [...card.querySelectorAll("label")].find((element) => element.textContent === label)!.querySelector("input")!.click());
    check("A");
    check("C");
    expect(submit().disabled).toBe(true);
    act(() => buttonNamed(card, "Next").click());
    const field = card.querySelector<HTMLInputElement>("input[aria-label='Your answer']")!;
    act(() => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setValue.call(field, "  Ada ");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(card.textContent).toContain("Question 2 of 2");
    expect(submit().disabled).toBe(false);
    act(() => submit().click());
    expect(onAnswer.mock.calls[0][0]).toMatchObject({ behavior: "allow", updatedInput: { answers: { "Which tests?": "A, C", "Which name?": "Ada" } } });
  });

  it("cancels on Ctrl+1", () => {
    const onAnswer = vi.fn();
    mount(questions, onAnswer);
    press("1", { ctrlKey: true });
    expect(JSON.stringify(onAnswer.mock.calls[0][0])).toBe('{"behavior":"deny","message":"User cancelled."}');
  });
});
