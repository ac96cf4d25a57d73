// A message's time: the time of day for today, else the date and time, the full date as tooltip.
import { shownTime } from "./shownTime";

export function MessageTime({ occurredAt }: { occurredAt?: string }) {
  const time = occurredAt ? shownTime(occurredAt) : null;
  if (!time) return null;
  return (
    <time className="conversation-time" dateTime={occurredAt} title={time.full}>
      {time.text}
    </time>
  );
}
