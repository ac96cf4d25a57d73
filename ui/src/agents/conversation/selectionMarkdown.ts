// A selection of the conversation written as Markdown: inside one code block the code as it is;
// across the cells of one table a Markdown table of the touched rows and cells; otherwise the
// selected part of the rendered HTML converted back (headings, links, emphasis, inline code,
// lists, quotes, paragraphs), without the buttons the view adds.

const DROPPED = new Set(["BUTTON", "SCRIPT", "STYLE", "SVG", "TEMPLATE"]);
const BLOCKS = new Set(["P", "DIV", "SECTION", "ARTICLE", "HEADER", "FOOTER", "FIGURE"]);

const cellText = (cell: Node) => (cell.textContent ?? "").replace(/\s+/g, " ").trim().replace(/\|/g, "\\|");

function tableRow(cells: readonly string[]): string {
  return `| ${cells.join(" | ")} |`;
}

/** Rows of cell texts as a Markdown table, the first row its header. */
export function markdownTable(rows: readonly (readonly string[])[]): string {
  if (rows.length === 0) return "";
  const width = Math.max(...rows.map((row) => row.length));
  const padded = rows.map((row) => [...row, ...Array<string>(width - row.length).fill("")]);
  return [tableRow(padded[0]), tableRow(padded[0].map(() => "---")), ...padded.slice(1).map(tableRow)].join("\n");
}

function inlineCode(text: string): string {
  return `\`${text.replace(/`/g, "\\`")}\``;
}

function listItems(list: Element, depth: number): string {
  const ordered = list.nodeName === "OL";
  let number = Number.parseInt(list.getAttribute("start") ?? "1", 10);
  if (!Number.isFinite(number)) number = 1;
  const lines: string[] = [];
  for (const child of Array.from(list.childNodes)) {
    if (child.nodeName !== "LI") continue;
    const marker = ordered ? `${number}. ` : "- ";
    number += 1;
    let inline = "";
    const nested: string[] = [];
    for (const part of Array.from(child.childNodes)) {
      if (part.nodeName === "UL" || part.nodeName === "OL") nested.push(listItems(part as Element, depth + 1));
      else inline += convert(part, depth + 1);
    }
    lines.push(`${"  ".repeat(depth)}${marker}${inline.replace(/\s*\n+\s*/g, " ").trim()}`);
    for (const block of nested) if (block !== "") lines.push(block);
  }
  return lines.join("\n");
}

function children(node: Node, depth: number): string {
  return Array.from(node.childNodes)
    .map((child) => convert(child, depth))
    .join("");
}

function convert(node: Node, depth: number): string {
  if (node.nodeType === 3) return (node.textContent ?? "").replace(/\s+/g, " ");
  if (node.nodeType !== 1 && node.nodeType !== 11) return "";
  const name = node.nodeName.toUpperCase();
  if (DROPPED.has(name)) return "";
  const element = node as Element;
  const heading = /^H([1-6])$/.exec(name);
  if (heading) return `\n\n${"#".repeat(Number(heading[1]))} ${children(node, depth).trim()}\n\n`;
  switch (name) {
    case "A": {
      const label = children(node, depth).trim();
      const href = element.getAttribute("href");
      return href ? `[${label}](${href})` : label;
    }
    case "STRONG":
    case "B":
      return `**${children(node, depth)}**`;
    case "EM":
    case "I":
      return `*${children(node, depth)}*`;
    case "CODE":
      return inlineCode(node.textContent ?? "");
    case "PRE": {
      const code = (node.textContent ?? "").replace(/\n$/, "");
      return `\n\n\`\`\`\n${code}\n\`\`\`\n\n`;
    }
    case "BR":
      return "\n";
    case "UL":
    case "OL":
      return `\n\n${listItems(element, 0)}\n\n`;
    case "BLOCKQUOTE": {
      const inner = tidy(children(node, depth));
      return `\n\n${inner
        .split("\n")
        .map((line) => (line === "" ? ">" : `> ${line}`))
        .join("\n")}\n\n`;
    }
    case "TABLE": {
      const rows = Array.from(element.querySelectorAll("tr")).map((row) => Array.from(row.querySelectorAll("th, td")).map(cellText));
      return `\n\n${markdownTable(rows)}\n\n`;
    }
    case "HR":
      return "\n\n---\n\n";
    default:
      return BLOCKS.has(name) ? `\n\n${children(node, depth)}\n\n` : children(node, depth);
  }
}

/** Blanks before line ends removed, runs of three or more line feeds made two, ends trimmed. */
export function tidy(markdown: string): string {
  return markdown
    .replace(/[ \t]+$/gm, "")
    .replace(/^[ \t]+(?=\S)/gm, (indent, offset: number, whole: string) => (/^ *(?:- |\d+\. )/.test(whole.slice(offset)) ? indent : ""))
    .replace(/\n{3,}/g, "\n\n")
    .replace(/^\n+|\n+$/g, "");
}

/** A fragment of rendered HTML (a selection's cloned contents) as Markdown. */
export function fragmentMarkdown(fragment: Node): string {
  return tidy(convert(fragment, 0));
}

const closestElement = (node: Node | null, selector: string): Element | null => {
  const element = node && node.nodeType === 1 ? (node as Element) : (node?.parentElement ?? null);
  return element?.closest(selector) ?? null;
};

/** The selected range as Markdown (see above). */
export function selectionMarkdown(range: Range): string {
  const block = closestElement(range.commonAncestorContainer, "pre");
  if (block) return range.toString();
  const startCell = closestElement(range.startContainer, "td, th");
  const endCell = closestElement(range.endContainer, "td, th");
  const table = startCell?.closest("table");
  if (startCell && endCell && table && endCell.closest("table") === table && startCell !== endCell) {
    const rows = Array.from(table.querySelectorAll("tr"))
      .filter((row) => range.intersectsNode(row))
      .map((row) =>
        Array.from(row.querySelectorAll("th, td"))
          .filter((cell) => range.intersectsNode(cell))
          .map(cellText),
      );
    return markdownTable(rows);
  }
  return fragmentMarkdown(range.cloneContents());
}
