// What a copy button puts on the clipboard: a code block without the prompt marks of its lines.
export const COPIED_MS = 1400;
export const COPIED_TEXT = "Copied";

export const withoutPromptMarks = (code: string): string => code.replace(/^(?:❯|➜|\$) /gm, "");

/** The text of the code a copy button belongs to: its block, else the inline code before it. */
export function copiedCode(button: Element): string | null {
  const block = button.closest(".conversation-code-block")?.querySelector("pre > code");
  if (block) return withoutPromptMarks((block.textContent ?? "").replace(/\n$/, ""));
  const before = button.previousElementSibling;
  const code = before?.tagName === "CODE" ? before : before?.querySelector("code");
  return code ? (code.textContent ?? "") : null;
}
