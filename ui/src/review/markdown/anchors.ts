// Heading anchors: the text a reader sees, reduced to a link-friendly name, unique per document.

/** The anchor of a heading's Markdown text, before repeats are counted. */
export function headingAnchor(markdown: string): string {
  const text = markdown
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/<[^>]*>/g, "")
    .replace(/[`*_~]/g, "")
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s-]/gu, "")
    .replace(/[\s-]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return text === "" ? "section" : text;
}

/** Hands out anchors in document order: a repeat gets "-2", "-3" and so on. */
export function anchorCounter(): (markdown: string) => string {
  const seen = new Map<string, number>();
  return (markdown) => {
    const base = headingAnchor(markdown);
    const count = (seen.get(base) ?? 0) + 1;
    seen.set(base, count);
    return count === 1 ? base : `${base}-${count}`;
  };
}
