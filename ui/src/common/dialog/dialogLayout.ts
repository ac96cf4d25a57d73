// How a question's text is laid out in the window's dialog: paragraphs (an empty line between
// them), runs of "- " lines as a list, git command lines set in the code face, and the one
// paragraph that says what follows set apart. The words stay those of the text.

/** A piece of a line: plain words, or a command shown in the code face. */
export interface Segment {
  text: string;
  code: boolean;
}

export type DialogBlock =
  | { kind: "paragraph"; lines: Segment[][]; consequence: boolean }
  | { kind: "list"; items: Segment[][] };

const LIST_MARK = "- ";

// "Recovery: git reset --hard abc" and "This will run git push origin --delete topic." name a
// command; a list entry of "Commands:" is one.
const LEADS = [/^(Recovery: )(.+)$/, /^(.*?This will run )(git .+?)(\.(?: .*)?)$/];

export function segments(line: string): Segment[] {
  for (const lead of LEADS) {
    const match = lead.exec(line);
    if (!match) continue;
    const [, before, command, after = ""] = match;
    return [
      { text: before, code: false },
      { text: command, code: true },
      ...(after ? [{ text: after, code: false }] : []),
    ];
  }
  return [{ text: line, code: /^git /.test(line) }];
}

export function dialogBlocks(text: string, consequence: string | undefined): DialogBlock[] {
  const blocks: DialogBlock[] = [];
  for (const paragraph of text.split("\n\n")) {
    if (paragraph === "") continue;
    let lines: Segment[][] = [];
    let items: Segment[][] = [];
    const endLines = () => {
      if (lines.length > 0) blocks.push({ kind: "paragraph", lines, consequence: paragraph === consequence });
      lines = [];
    };
    const endItems = () => {
      if (items.length > 0) blocks.push({ kind: "list", items });
      items = [];
    };
    for (const line of paragraph.split("\n")) {
      if (line.startsWith(LIST_MARK)) {
        endLines();
        items.push(segments(line.slice(LIST_MARK.length)));
      } else {
        endItems();
        lines.push(segments(line));
      }
    }
    endLines();
    endItems();
  }
  return blocks;
}
