// @vitest-environment jsdom
import { act, createElement } from "react";
import { composerText as composerOf, pressKey, render, typeInto, unmountView } from "../session/agentView.testSupport";
import { afterEach, describe, expect, it } from "vitest";
import { ClaudeView } from "./ClaudeView";
import type { ClaudeSessionController } from "./claudeSession";
import { permissionRequest, result, turnStarted } from "./claudeFixtures.testSupport";
import { FakeClaudeWorld, settle, startedRuntime } from "./fakeClaudeRuntime.testSupport";
import { RATE_LIMIT_ERROR_TEXT } from "./errorText";

afterEach(unmountView);

const mount = (controller: ClaudeSessionController) => render(createElement(ClaudeView, { controller, repositoryPath: "/repo", originName: "repo", sessionName: "new", visible: true, earlierConversations: null }));

const composerText = (view: HTMLElement) => composerOf(view, "claude");
const type = (view: HTMLElement, text: string) => typeInto(composerText(view), text);
const key = (view: HTMLElement, init: KeyboardEventInit) => pressKey(composerText(view), init);

describe("the Claude view", () => {
  it("offers the start surface and a composer that will not send while Claude starts", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("startClaudeSession");
    const view = mount(await startedRuntime(world));
    expect(view.textContent).toContain("Start a conversation with Claude");
    expect(composerText(view).placeholder).toBe("Message Claude…");
    expect(view.textContent).toContain("Starting Claude…");
    type(view, "hello");
    expect(view.querySelector<HTMLButtonElement>("button[aria-label='Send message to Claude']")!.disabled).toBe(true);
    key(view, { key: "Enter" });
    expect(world.named("sendClaudeTurn")).toEqual([]);
  });

  it("sends on Enter, shows the working line, queues the next message and stops on Escape", async () => {
    const world = new FakeClaudeWorld();
    world.held.add("interruptClaudeTurn");
    const controller = await startedRuntime(world);
    const view = mount(controller);
    type(view, "first");
    key(view, { key: "Enter" });
    await act(settle);
    expect((world.named("sendClaudeTurn") as { text: string }[]).map((args) => args.text)).toEqual(["first"]);
    expect(composerText(view).value).toBe("");
    act(() => world.emit(turnStarted()));
    expect(view.textContent).toMatch(/Claude is working · 0:0\d/);
    type(view, "second");
    key(view, { key: "Enter" });
    expect(view.querySelector("[aria-label='Queued Claude messages']")?.textContent).toContain("Queued message");
    expect(view.querySelector("button[aria-label='Stop Claude turn']")).not.toBeNull();
    key(view, { key: "Escape" });
    await act(settle);
    expect(world.named("interruptClaudeTurn")).toHaveLength(1);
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
