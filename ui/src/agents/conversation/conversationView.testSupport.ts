// Mounting the conversation view in the test document with a recording backend and frames the
// test runs itself.
import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import type { PatchLine } from "../../ipc/generated/commandResults";
import { ConversationBackendContext, type ConversationBackend } from "./conversationBackend";
import { ConversationRenderingContext, type ConversationRendering } from "./conversationRendering";
import { ConversationView, type ConversationViewProps } from "./ConversationView";
import { renderReply } from "./replyMarkdown";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface RecordingBackend extends ConversationBackend {
  calls: [string, ...unknown[]][];
  patch: PatchLine[];
  confirmAnswer: boolean;
}

export function recordingBackend(): RecordingBackend {
  // A command that answers nothing, written down with its arguments.
  const recorded = (name: string) => async (args: unknown) => {
    backend.calls.push([name, args]);
    return null;
  };
  const backend: RecordingBackend = {
    calls: [],
    patch: [],
    confirmAnswer: true,
    openExternalUrl: async (url) => void backend.calls.push(["openExternalUrl", url]),
    revealLocalFile: recorded("revealLocalFile"),
    revealWorktreeFile: recorded("revealWorktreeFile"),
    readPatch: async (repositoryPath, filePath) => {
      backend.calls.push(["readPatch", repositoryPath, filePath]);
      return backend.patch;
    },
    applyWorkingTreeHunk: recorded("applyWorkingTreeHunk"),
    stageWorkingTreePaths: recorded("stageWorkingTreePaths"),
    imagePreview: async (path) => {
      backend.calls.push(["imagePreview", path]);
      return path.endsWith("broken.png") ? null : `blob:preview-of-${path}`;
    },
    releaseImagePreview: (url) => void backend.calls.push(["releaseImagePreview", url]),
    copyText: async (text) => void backend.calls.push(["copyText", text]),
    confirm: (text) => {
      backend.calls.push(["confirm", text]);
      return backend.confirmAnswer;
    },
    alert: (text) => void backend.calls.push(["alert", text]),
  };
  return backend;
}

/** Frames that run only when the test says so, and a count of Markdown renders. */
export function manualFrames() {
  let waiting: (() => void)[] = [];
  let renders = 0;
  let clock = 0;
  const rendering: ConversationRendering = {
    renderReply: (markdown, options) => {
      renders += 1;
      return renderReply(markdown, options);
    },
    requestFrame: (run) => waiting.push(run),
    cancelFrame: () => undefined,
    now: () => clock,
  };
  return {
    rendering,
    renders: () => renders,
    pending: () => waiting.length,
    /** Runs the waiting frames `elapsedMs` after the last. */
    runFrame(elapsedMs = 16) {
      clock += elapsedMs;
      const now = waiting;
      waiting = [];
      act(() => now.forEach((run) => run()));
    },
  };
}

export interface MountedView {
  host: HTMLElement;
  backend: RecordingBackend;
  frames: ReturnType<typeof manualFrames>;
  render(props: ConversationViewProps): void;
  unmount(): void;
}

export function mountView(props: ConversationViewProps): MountedView {
  const host = document.createElement("div");
  document.body.append(host);
  const root: Root = createRoot(host);
  const backend = recordingBackend();
  const frames = manualFrames();
  const render = (next: ConversationViewProps) =>
    act(() =>
      root.render(
        createElement(ConversationBackendContext.Provider, { value: backend }, createElement(ConversationRenderingContext.Provider, { value: frames.rendering }, createElement(ConversationView, next))),
      ),
    );
  render(props);
  return {
    host,
    backend,
    frames,
    render,
    unmount() {
      act(() => root.unmount());
      host.remove();
    },
  };
}

/** Lets pending promise callbacks run inside act. */
export async function settle(): Promise<void> {
  await act(async () => {
    for (let round = 0; round < 5; round += 1) await Promise.resolve();
  });
}

export function click(element: Element | null | undefined, init: MouseEventInit = {}): void {
  if (!element) throw new Error("nothing to click");
  act(() => {
    element.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, ...init }));
  });
}

export const buttonNamed = (root: ParentNode, name: string): HTMLButtonElement | undefined =>
  [...root.querySelectorAll("button")].find((button) => button.textContent === name || button.getAttribute("aria-label") === name);
