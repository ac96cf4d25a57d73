// Names from git (branches, tags, remotes, worktrees, stash messages) as the window shows them.
// A control character or an invisible format character (a right-to-left override, a zero-width
// space, a byte order mark) would make a name read as another one, or backwards; each is shown
// as its code point instead, so the rest of the name reads as it is written. The program refuses
// such names when it makes them; git may hold them all the same.

const HIDDEN = /[\p{Cc}\p{Cf}]/gu;
// In a message, line breaks and tabs lay the text out.
const HIDDEN_IN_TEXT = /(?![\n\t])[\p{Cc}\p{Cf}]/gu;

const codePoint = (character: string): string =>
  `<U+${character.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}>`;

/** The name with every hidden character written out as "<U+202E>". */
export function shownName(name: string): string {
  return name.replace(HIDDEN, codePoint);
}

/** A message that may name such names (the program's own or the backend's), its line breaks and tabs kept. */
export function shownText(text: string): string {
  return text.replace(HIDDEN_IN_TEXT, codePoint);
}
