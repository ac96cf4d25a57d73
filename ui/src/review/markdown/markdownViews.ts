// The Markdown views Ctrl/Cmd+M steps through: the source diff, then the rendered layouts.
import type { MarkdownLayout } from "./renderedModel";

export type MarkdownView = "source" | MarkdownLayout;
export const MARKDOWN_VIEWS: readonly MarkdownView[] = ["source", "split", "unified", "result"];

export function nextMarkdownView(current: MarkdownView, backwards: boolean): MarkdownView {
  const at = MARKDOWN_VIEWS.indexOf(current);
  return MARKDOWN_VIEWS[(at + (backwards ? -1 : 1) + MARKDOWN_VIEWS.length) % MARKDOWN_VIEWS.length];
}
