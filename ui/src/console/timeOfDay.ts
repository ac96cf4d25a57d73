// The time of day of a log entry, in the system's 12- or 24-hour form.
import { querySystemTimeFormat } from "../ipc";

let uses24Hour: boolean | null = null;
void querySystemTimeFormat()
  .then((format) => {
    uses24Hour = format.uses24HourTime;
  })
  .catch(() => undefined);

export function formatTimeOfDay(ms: number, hour24: boolean | null = uses24Hour): string {
  const options: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", second: "2-digit" };
  if (hour24 !== null) options.hourCycle = hour24 ? "h23" : "h12";
  return new Intl.DateTimeFormat(undefined, options).format(new Date(ms));
}
