// The backend takes at most this many bytes of input per write; a longer paste is cut, never
// inside a character.
export const MAX_TERMINAL_INPUT_BYTES = 1_048_576;

const encoder = new TextEncoder();

export function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

/** The longest front part of `text` whose UTF-8 form fits in `limit` bytes. */
export function cutToBytes(text: string, limit: number = MAX_TERMINAL_INPUT_BYTES): string {
  if (text.length * 3 <= limit || utf8Length(text) <= limit) return text;
  let bytes = 0;
  let end = 0;
  for (const character of text) {
    const point = character.codePointAt(0)!;
    const size = point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    if (bytes + size > limit) break;
    bytes += size;
    end += character.length;
  }
  return text.slice(0, end);
}
