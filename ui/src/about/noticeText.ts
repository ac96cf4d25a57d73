// Notice files come hard-wrapped at about 80 columns. Drawn in a narrower column they wrap
// twice and leave single words on lines of their own, so the lines of a paragraph are joined
// and the view wraps them once. Lines that stand alone in the file stay alone: list items,
// copyright lines, rules, short headings in capitals and indented (centred) title lines.

const LIST_ITEM = /^(?:[-*•]\s|\d+[.)]\s|\(?[a-z0-9]{1,3}\)\s)/i;
const COPYRIGHT = /^(?:Copyright\s+(?:\([cC]\)|©|\d)|©|\([cC]\)\s)/;
const RULE = /^[-=_*#~.\s]{3,}$/;
const TITLE_INDENT = 10;

// A short line in capitals is a heading only where a paragraph could begin; after a line of
// capital prose it is that prose's end.
function standsAlone(line: string, atStart: boolean): boolean {
  const text = line.trim();
  if (RULE.test(text)) return true;
  if (line.length - line.trimStart().length >= TITLE_INDENT) return true;
  return atStart && text.length <= 60 && /[A-Z]/.test(text) && text === text.toUpperCase();
}

function startsNewLine(line: string): boolean {
  const text = line.trim();
  return LIST_ITEM.test(text) || COPYRIGHT.test(text);
}

/** The text's paragraphs, each as the lines it is drawn with. */
export function noticeParagraphs(text: string): string[][] {
  const paragraphs: string[][] = [];
  for (const block of text.replace(/\r\n?/g, "\n").split(/\n[ \t]*\n/)) {
    const lines: string[] = [];
    let previousAlone = true;
    for (const line of block.split("\n")) {
      const trimmed = line.trim();
      if (trimmed === "") continue;
      const alone = standsAlone(line, previousAlone);
      if (lines.length === 0 || alone || previousAlone || startsNewLine(line)) lines.push(trimmed);
      else lines[lines.length - 1] += ` ${trimmed}`;
      previousAlone = alone;
    }
    if (lines.length > 0) paragraphs.push(lines);
  }
  return paragraphs;
}
