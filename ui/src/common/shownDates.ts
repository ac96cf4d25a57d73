// The one absolute date style of the window: the history's date column ("01/02/2024, 03:05 AM"
// in an English locale), and its date alone where a place shows no time. Lists and details show
// the same moment the same way.

const dateTime = new Intl.DateTimeFormat(undefined, {
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});

const dateOnly = new Intl.DateTimeFormat(undefined, { year: "numeric", month: "2-digit", day: "2-digit" });

const valid = (date: Date) => !Number.isNaN(date.getTime());

/** A moment to the minute; "" for a date that cannot be read. */
export const dateTimeText = (date: Date): string => (valid(date) ? dateTime.format(date) : "");

/** A day; "" for a date that cannot be read. */
export const dateText = (date: Date): string => (valid(date) ? dateOnly.format(date) : "");
