// Every date and time the window shows is written here, so one moment reads the same wherever it
// appears. The absolute style is the history's date column ("01/02/2024, 03:05 AM" in an English
// locale), or its date alone where a place shows no time; lists that say how long ago something
// happened use the localised relative form ("3 days ago") with the absolute style on hover.
// A few places keep a form of their own (an agent message's time of day, a rate limit's reset);
// those forms are made here too. Formatters are costly to make and some places format on every
// frame of a streamed reply, so each is made once.

const valid = (date: Date) => !Number.isNaN(date.getTime());

const once = <T>(make: () => T): (() => T) => {
  let made: T | undefined;
  return () => (made ??= make());
};

const dateTime = once(
  () => new Intl.DateTimeFormat(undefined, { year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit" }),
);
const dateOnly = once(() => new Intl.DateTimeFormat(undefined, { year: "numeric", month: "2-digit", day: "2-digit" }));
const timeOfDay = once(() => new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit" }));
const mediumDateTime = once(() => new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" }));
const fullDateTime = once(() => new Intl.DateTimeFormat(undefined, { dateStyle: "full", timeStyle: "medium" }));
const monthDayTime = once(() => new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }));
const yearMonthDayTime = once(
  () => new Intl.DateTimeFormat(undefined, { year: "numeric", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" }),
);
const relative = once(() => new Intl.RelativeTimeFormat(undefined, { numeric: "auto" }));

const formatted = (format: Intl.DateTimeFormat, date: Date): string => (valid(date) ? format.format(date) : "");

/** A moment to the minute; "" for a date that cannot be read. */
export const dateTimeText = (date: Date): string => formatted(dateTime(), date);

/** A day; "" for a date that cannot be read. */
export const dateText = (date: Date): string => formatted(dateOnly(), date);

/** A moment given in Unix seconds, to the minute. */
export const secondsDateTimeText = (seconds: number): string => dateTimeText(new Date(seconds * 1000));

/** The time of day to the second ("08:50:37 PM"). */
export const timeOfDayText = (date: Date): string => formatted(timeOfDay(), date);

/** The medium date with the time to the second ("Dec 16, 2026, 9:00:00 AM"). */
export const mediumDateTimeText = (date: Date): string => formatted(mediumDateTime(), date);

/** Locale and time zone of a date; the window's own when not given (tests pin both). */
export interface DateSettings {
  locale?: string;
  timeZone?: string;
}

// The styles a caller may ask in another locale or zone: one formatter kept for the window's own.
function styled(options: Intl.DateTimeFormatOptions): (date: Date, settings?: DateSettings) => string {
  const own = once(() => new Intl.DateTimeFormat(undefined, options));
  return (date, settings = {}) =>
    formatted(
      settings.locale === undefined && settings.timeZone === undefined
        ? own()
        : new Intl.DateTimeFormat(settings.locale, { ...options, timeZone: settings.timeZone }),
      date,
    );
}

/** The locale's short date ("1/2/24"): a stash's date in the sidebar. */
export const shortDateText = styled({ dateStyle: "short" });

/** The locale's medium date ("Jan 2, 2024"): an agent conversation a week old or more. */
export const mediumDateText = styled({ dateStyle: "medium" });

/** The medium date with the time to the minute ("Dec 16, 2026, 9:00 AM"): the sidebar's tooltips. */
export const mediumDateShortTimeText = styled({ dateStyle: "medium", timeStyle: "short" });

/** The whole date, weekday included, with the time to the second: a tooltip's form. */
export const fullDateTimeText = (date: Date): string => formatted(fullDateTime(), date);

/** Month, day, hour and minute; the year too when the moment falls in another year than `now`. */
export function monthDayTimeText(date: Date, now: Date = new Date()): string {
  if (!valid(date)) return "";
  return (date.getFullYear() === now.getFullYear() ? monthDayTime() : yearMonthDayTime()).format(date);
}

const MINUTE = 60;
const HOUR = 3_600;
const DAY = 86_400;

/**
 * How long ago (or ahead) `at` lies from `nowSeconds`, both in Unix seconds, in the locale's
 * relative form: seconds under a minute, then minutes, hours, days under 30 days, months of 30
 * days under a year, and years of 365 days.
 */
export function relativeTimeText(at: number, nowSeconds: number, formatter: Intl.RelativeTimeFormat = relative()): string {
  const s = at - Math.floor(nowSeconds);
  const a = Math.abs(s);
  if (a < MINUTE) return formatter.format(s, "second");
  if (a < HOUR) return formatter.format(Math.round(s / MINUTE), "minute");
  if (a < DAY) return formatter.format(Math.round(s / HOUR), "hour");
  if (a < 30 * DAY) return formatter.format(Math.round(s / DAY), "day");
  if (a < 365 * DAY) return formatter.format(Math.round(s / (30 * DAY)), "month");
  return formatter.format(Math.round(s / (365 * DAY)), "year");
}
