// How fast a newly written reply is revealed: per nominal 16 ms frame that passed, the smaller of
// 80 characters and a 36th of what is still hidden, at most once every 32 ms, never between the
// two halves of a surrogate pair.
export const REVEAL_INTERVAL_MS = 32;
const FRAME_MS = 16;
const MOST_PER_FRAME = 80;
const BACKLOG_SHARE = 36;

const isHighSurrogate = (code: number): boolean => code >= 0xd800 && code <= 0xdbff;

export function revealedLength(text: string, shown: number, elapsedMs: number): number {
  const backlog = text.length - shown;
  if (backlog <= 0) return text.length;
  const frames = Math.max(1, Math.floor(elapsedMs / FRAME_MS));
  let next = Math.min(text.length, shown + Math.min(MOST_PER_FRAME, Math.ceil(backlog / BACKLOG_SHARE)) * frames);
  if (next < text.length && isHighSurrogate(text.charCodeAt(next - 1))) next += 1;
  return next;
}
