// Release notes arrive as a small subset of Markdown: headings of level 1 to 3, bulleted lists
// (with indented continuation lines) and paragraphs. Anything else reads as paragraph text.

export type ReleaseNotesBlock =
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "list"; items: string[] }
  | { kind: "paragraph"; text: string };

const HEADING = /^(#{1,3})\s+(\S.*)$/;
const LIST_ITEM = /^[-*]\s+(\S.*)$/;

export function parseReleaseNotesMarkdown(body: string | null | undefined): ReleaseNotesBlock[] {
  const blocks: ReleaseNotesBlock[] = [];
  let paragraph: string[] = [];
  let list: string[] | null = null;
  const closeParagraph = () => {
    if (paragraph.length > 0) blocks.push({ kind: "paragraph", text: paragraph.join(" ") });
    paragraph = [];
  };
  const closeList = () => {
    if (list && list.length > 0) blocks.push({ kind: "list", items: list });
    list = null;
  };

  for (const raw of (body ?? "").replace(/\r\n?/g, "\n").split("\n")) {
    const line = raw.trim();
    if (line === "") {
      closeParagraph();
      closeList();
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      closeParagraph();
      closeList();
      blocks.push({ kind: "heading", level: heading[1].length as 1 | 2 | 3, text: heading[2].trim() });
      continue;
    }
    const item = LIST_ITEM.exec(line);
    if (item) {
      closeParagraph();
      list ??= [];
      list.push(item[1].trim());
      continue;
    }
    const openList: string[] | null = list;
    if (/^\s/.test(raw) && openList && openList.length > 0) {
      openList[openList.length - 1] = `${openList[openList.length - 1]} ${line}`;
      continue;
    }
    closeList();
    paragraph.push(line);
  }
  closeParagraph();
  closeList();
  return blocks;
}

// The installed-notes view leaves out a leading "Highlights" title: the popover has its own.
export function parseReleaseHighlightsMarkdown(body: string | null | undefined): ReleaseNotesBlock[] {
  const blocks = parseReleaseNotesMarkdown(body);
  const first = blocks[0];
  if (first?.kind === "heading" && first.level === 1 && /^highlights?$/i.test(first.text.trim())) return blocks.slice(1);
  return blocks;
}
