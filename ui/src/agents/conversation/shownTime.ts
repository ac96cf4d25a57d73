// When a message or card happened: the time of day for today, else the date and time; the
// full date and time as its tooltip. Items without a readable time show nothing.
export interface ShownTime {
  text: string;
  full: string;
}

export function shownTime(occurredAt: string, now: Date = new Date()): ShownTime | null {
  if (!occurredAt) return null;
  const at = new Date(occurredAt);
  if (Number.isNaN(at.getTime())) return null;
  const sameDay = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  const text = sameDay
    ? at.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" })
    : at.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "medium" });
  return { text, full: at.toLocaleString(undefined, { dateStyle: "full", timeStyle: "medium" }) };
}
