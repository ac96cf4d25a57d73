// @vitest-environment jsdom
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { ClaudeView } from "./ClaudeView";
import type { ClaudeSessionController } from "./claudeSession";
import { permissionRequest, result, turnStarted } from "./claudeFixtures.testSupport";
import { FakeClaudeWorld, settle, startedRuntime } from "./fakeClaudeRuntime.testSupport";
import { RATE_LIMIT_ERROR_TEXT } from "./errorText";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
});

function mount(controller: ClaudeSessionController) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  act(() => root!.render(createElement(ClaudeView, { controller, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null })));
  return host;
}

const composerText = (view: HTMLElement) => view.querySelector<HTMLTextAreaElement>("textarea[aria-label='Message Claude']")!;

function type(view: HTMLElement, text: string) {
  const area = composerText(view);
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(area, text);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const key = (view: HTMLElement, init: KeyboardEventInit) => act(() => void composerText(view).dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init })));

describe("the Claude view", () => {
  it("offers the start surface and a composer that will not send while Claude starts", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("startSession");
    const view = mount(await startedRuntime(world));
    expect(view.textContent).toContain("Start a conversation with Claude");
    expect(composerText(view).placeholder).toBe("Message Claude…");
    expect(view.textContent).toContain("Starting Claude…");
    type(view, "hello");
    expect(view.querySelector<HTMLButtonElement>("button[aria-label='Send message to Claude']")!.disabled).toBe(true);
    key(view, { key: "Enter" });
    expect(world.named("sendTurn")).toEqual([]);
  });

  it("sends on Enter, shows the working line, queues the next message and stops on Escape", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("interruptTurn");
    const controller = await startedRuntime(world);
    const view = mount(controller);
    type(view, "first");
    key(view, { key: "Enter" });
    await act(settle);
    expect((world.named("sendTurn") as { text: string }[]).map((args) => args.text)).toEqual(["first"]);
    expect(composerText(view).value).toBe("");
    act(() => world.emit(turnStarted()));
    expect(view.textContent).toMatch(/Claude is working · 0:0\d/);
    type(view, "second");
    key(view, { key: "Enter" });
    expect(view.querySelector("[aria-label='Queued Claude messages']")?.textContent).toContain("Queued message");
    expect(view.querySelector("button[aria-label='Stop Claude turn']")).not.toBeNull();
    key(view, { key: "Escape" });
    await act(settle);
    expect(world.named("interruptTurn")).toHaveLength(1);
    expect(view.textContent).toContain("Stopping Claude turn…");
  });

  it("draws a request card and shows the pill while an approval change waits", async () => {
    const world = new FakeClaudeWorld();
    const controller = await startedRuntime(world);
    const view = mount(controller);
    type(view, "go");
    key(view, { key: "Enter" });
    await act(settle);
    act(() => {
      world.emit(turnStarted());
      world.emit(permissionRequest("r1", "Bash", { command: "make" }));
      controller.setPermissionMode("plan");
    });
    expect(view.querySelector("[data-request-id='claude:r1']")?.textContent).toContain("Approve this action for session");
    expect(view.textContent).toContain("Approval change pending");
    expect(view.textContent).toContain("Plan");
  });

  it("shows a rate-limit failure as the rate-limit card", async () => {
    const world = new FakeClaudeWorld();
    const controller = await startedRuntime(world);
    const view = mount(controller);
    type(view, "go");
    key(view, { key: "Enter" });
    await act(settle);
    act(() => world.emit(result("429 Too Many Requests", { is_error: true })));
    expect(controller.getSnapshot().conversation.error).toBe(RATE_LIMIT_ERROR_TEXT);
    expect(view.querySelector(".claude-rate-limit-card")?.textContent).toBe("You have hit a rate limit. Continue by upgrading your plan or wait until the reset.");
  });
});
