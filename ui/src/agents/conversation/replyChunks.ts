// A long reply cut into chunks that are rendered one by one, so a reply that streams on renders
// only its last chunk again each frame rather than the whole text. A cut is made only where the
// Markdown before it cannot change what follows: at a blank line outside a code fence whose next
// line starts a new block at the margin (not an indented continuation, not a numbered line that
// could be a group of a command-line table). Cuts are chosen from the start, so the chunks
// before the last stay the same as the text grows.
export const CHUNK_CHARS = 1024;

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

export function replyChunks(text: string, chunkChars = CHUNK_CHARS): string[] {
  if (text.length <= chunkChars) return [text];
  const chunks: string[] = [];
  let start = 0;
  let fence: string | null = null;
  let position = 0;
  let previousBlank = false;
  while (position < text.length) {
    const end = text.indexOf("\n", position);
    if (end < 0) break;
    const line = text.slice(position, end);
    const opening = FENCE.exec(line);
    const next = end + 1;
    if (fence !== null) {
      if (opening && opening[1][0] === fence[0] && opening[1].length >= fence.length && line.trim() === opening[1]) fence = null;
    } else if (opening) {
      fence = opening[1];
    } else if (line.trim() === "") {
      previousBlank = true;
      position = next;
      continue;
    } else if (previousBlank && position - start >= chunkChars && startsBlock(line)) {
      chunks.push(text.slice(start, position));
      start = position;
    }
    previousBlank = false;
    position = next;
  }
  chunks.push(text.slice(start));
  return chunks;
}

function startsBlock(line: string): boolean {
  return !/^[ \t]/.test(line) && !/^\d/.test(line);
}
