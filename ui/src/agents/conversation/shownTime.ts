// When a message or card happened: the time of day for today, else the date and time; the
// full date and time as its tooltip. Items without a readable time show nothing.
import { fullDateTimeText, mediumDateTimeText, timeOfDayText } from "../../common/shownDates";

export interface ShownTime {
  text: string;
  full: string;
}

export function shownTime(occurredAt: string, now: Date = new Date()): ShownTime | null {
  if (!occurredAt) return null;
  const at = new Date(occurredAt);
  if (Number.isNaN(at.getTime())) return null;
  const sameDay = at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  return { text: sameDay ? timeOfDayText(at) : mediumDateTimeText(at), full: fullDateTimeText(at) };
}
