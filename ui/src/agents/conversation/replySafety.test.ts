// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { sanitizeDiagramSvg } from "../../review/markdown/diagramSanitize";
import type { ConversationMessage } from "./conversationTypes";
import { buttonNamed, click, mountView, settle, type MountedView } from "./conversationView.testSupport";

const reply = (text: string): ConversationMessage => ({ id: "r1", role: "assistant", text, occurredAt: "2026-01-02T10:00:00Z" });
const pwned = () => (window as { __pwned?: unknown }).__pwned;

function handlerAttributes(root: Element): string[] {
  return [root, ...root.querySelectorAll("*")].flatMap((element) =>
    [...element.attributes].filter((attribute) => /^on/i.test(attribute.name) || /^\s*javascript:/i.test(attribute.value)).map((attribute) => `${element.tagName}@${attribute.name}`),
  );
}

let view: MountedView | null = null;
afterEach(() => {
  view?.unmount();
  view = null;
  delete (window as { __pwned?: unknown }).__pwned;
});

beforeAll(() => {
  // The diagram renderer measures text; the test document has no layout.
  const proto = window.SVGElement.prototype as unknown as Record<string, unknown>;
  proto.getComputedTextLength = () => 40;
  proto.getBBox = () => ({ x: 0, y: 0, width: 40, height: 16 });
});

// Mermaid's first drawing loads its whole library: on a busy machine that alone can take seconds.
describe("a hostile reply runs nothing", { timeout: 30_000 }, () => {
  it.each([
    ["an image error handler", '<img src="x" onerror="window.__pwned=1">'],
    ["a raw script", "<script>window.__pwned=1</script>"],
    ["a script address", "[open](javascript:window.__pwned=1)"],
    ["a script address in raw HTML", '<a href="javascript:window.__pwned=1">open</a>'],
    ["an SVG load handler", '<svg onload="window.__pwned=1"><circle r="4"/></svg>'],
    ["a handler on a details element", '<details open ontoggle="window.__pwned=1"><summary>s</summary></details>'],
    ["a frame", '<iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>'],
    ["a handler inside a table cell", "| a |\n| - |\n| <b onmouseover=\"window.__pwned=1\">x</b> |"],
  ])("%s", async (_name, markdown) => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply(`Look:\n\n${markdown}\n\nend`)], visible: true });
    await settle();
    const content = view.host.querySelector(".conversation-markdown")!;
    expect(handlerAttributes(content)).toEqual([]);
    expect(content.querySelector("script, iframe, svg, object, embed")).toBeNull();
    for (const link of content.querySelectorAll("a")) click(link);
    expect(pwned()).toBeUndefined();
    // A refused link opens nothing.
    expect(view.backend.calls.filter(([name]) => name !== "confirm")).toEqual([]);
  });

  it("draws a Mermaid diagram with click directives as an image without handlers or links", async () => {
    const diagram = ["```mermaid", "graph TD", "A-->B", "click A call window.__pwnedCall()", 'click B href "javascript:window.__pwned=1"', "```"].join("\n");
    view = mountView({ agent: "codex", repositoryPath: "/repo", messages: [reply(diagram)], visible: true });
    for (let round = 0; round < 200 && !view.host.querySelector(".conversation-diagram-image svg"); round += 1) await new Promise((resolve) => setTimeout(resolve, 50));
    const image = view.host.querySelector(".conversation-diagram-image svg");
    expect(image).not.toBeNull();
    expect(handlerAttributes(view.host)).toEqual([]);
    expect(image!.querySelector("a, script, foreignObject")).toBeNull();
    for (const node of image!.querySelectorAll("g")) click(node);
    expect(pwned()).toBeUndefined();
  });

  it("keeps nothing that runs in a diagram image drawn with handlers and links", () => {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10"><g class="node clickable" onclick="window.__pwned=1"><a xlink:href="javascript:window.__pwned=1"><rect width="5" height="5"/></a></g><script>window.__pwned=1</script></svg>';
    const image = sanitizeDiagramSvg(svg)!;
    expect(handlerAttributes(image)).toEqual([]);
    expect(image.querySelector("a, script")).toBeNull();
    expect(image.querySelector("rect")).not.toBeNull();
  });

  it("waits for the closing fence before drawing, and shows the code on request", async () => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply("```mermaid\ngraph TD\nA-->")], visible: true });
    await settle();
    expect(view.host.querySelector(".conversation-diagram-pending")?.textContent).toBe("Rendering diagram…");
    click(buttonNamed(view.host, "Code"));
    expect(view.host.querySelector(".conversation-diagram-code")?.textContent).toBe("graph TD\nA-->");
    click(buttonNamed(view.host, "Copy Mermaid code"));
    await settle();
    expect(view.backend.calls).toContainEqual(["copyText", "graph TD\nA-->"]);
  });

  it("says why a diagram could not be drawn", async () => {
    view = mountView({ agent: "claude", repositoryPath: "/repo", messages: [reply("```mermaid\nnot a diagram at all\n```")], visible: true });
    for (let round = 0; round < 20 && !view.host.querySelector(".conversation-diagram-failed"); round += 1) await new Promise((resolve) => setTimeout(resolve, 50));
    expect(view.host.querySelector(".conversation-diagram-failed")?.textContent).toMatch(/^Diagram could not be rendered: ./);
  });
});
