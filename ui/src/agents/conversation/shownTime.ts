// When a message or card happened: the time of day for today, else the date and time; the
// full date and time as its tooltip. Items without a readable time show nothing.
export interface ShownTime {
  text: string;
  full: string;
}

// Every message shows its time on each render of the conversation, a frame of a streamed reply
// among them; a formatter is costly to make, so each is made once.
let formats: { time: Intl.DateTimeFormat; dateTime: Intl.DateTimeFormat; full: Intl.DateTimeFormat } | null = null;
const shownFormats = () =>
  (formats ??= {
    time: new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" }),
    dateTime: new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" }),
    full: new Intl.DateTimeFormat(undefined, { dateStyle: "full", timeStyle: "medium" }),
  });

export function shownTime(occurredAt: string, now: Date = new Date()): ShownTime | null {
  if (!occurredAt) return null;
  const at = new Date(occurredAt);
  if (Number.isNaN(at.getTime())) return null;
  const sameDay = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  const { time, dateTime, full } = shownFormats();
  return { text: (sameDay ? time : dateTime).format(at), full: full.format(at) };
}
