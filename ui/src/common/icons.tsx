// The interface's one icon set, drawn in the current text colour. Each drawing belongs to a grid:
// - line: 16-unit line icons of the repository area, sized and stroked by the `line-icon` rule;
// - frame: 24-unit icons of the frame and its dialogs, 16 px with their stroke set here;
// - mark: 16-unit marks inside branch and tag badges, each path carrying its own paint;
// - window: the 10-unit glyphs of the window controls, stroked by the controls' rule.
import type { ReactElement, SVGProps } from "react";
import "./icons.css";

type Grid = "line" | "frame" | "mark" | "window";

const GRIDS: Record<Grid, SVGProps<SVGSVGElement>> = {
  line: { className: "line-icon", viewBox: "0 0 16 16", focusable: "false" },
  frame: {
    className: "icon",
    width: 16,
    height: 16,
    viewBox: "0 0 24 24",
    fill: "none",
    stroke: "currentColor",
    strokeWidth: "1.8",
    strokeLinecap: "round",
    strokeLinejoin: "round",
  },
  mark: { className: "graph-mark", viewBox: "0 0 16 16" },
  window: { viewBox: "0 0 10 10" },
};

const line = (body: ReactElement) => ({ grid: "line" as const, body });
const frame = (body: ReactElement) => ({ grid: "frame" as const, body });
const mark = (body: ReactElement) => ({ grid: "mark" as const, body });
const glyph = (body: ReactElement) => ({ grid: "window" as const, body });

const DRAWINGS = {
  plus: line(<path d="M8 3v10M3 8h10" />),
  minus: line(<path d="M3 8h10" />),
  edit: line(<path d="M10.5 3.5l2 2L6 12H4v-2l6.5-6.5z" />),
  pull: line(<path d="M8 2.5v8M4.5 7L8 10.5 11.5 7M3 13.5h10" />),
  push: line(<path d="M8 13.5v-8M4.5 9L8 5.5 11.5 9M3 2.5h10" />),
  sync: line(<path d="M3 6.5a5 5 0 0 1 9-1.5M13 9.5a5 5 0 0 1-9 1.5M12 2.5V5H9.5M4 13.5V11h2.5" />),
  close: line(<path d="M4.5 4.5l7 7M11.5 4.5l-7 7" />),
  lock: line(
    <>
      <rect x="3.5" y="7" width="9" height="6.5" rx="1.2" />
      <path d="M5.5 7V5.2a2.5 2.5 0 0 1 5 0V7" />
    </>,
  ),
  folder: line(<path d="M2 4.5h4l1.5 1.5H14v6.5H2z" />),
  code: line(<path d="M6 4.5L2.5 8 6 11.5M10 4.5L13.5 8 10 11.5" />),
  worktrees: line(
    <>
      <circle cx="4.5" cy="3.5" r="1.5" />
      <circle cx="4.5" cy="12.5" r="1.5" />
      <circle cx="11.5" cy="6" r="1.5" />
      <path d="M4.5 5v6M11.5 7.5c0 2.5-7 1.5-7 3.5" />
    </>,
  ),
  chevronDown: line(<path d="M4 6l4 4 4-4" />),
  chevronRight: line(<path d="M6 4l4 4-4 4" />),
  check: line(<path d="M3.5 8.5l3 3 6-7" />),
  refresh: line(<path d="M13 8a5 5 0 1 1-1.5-3.6M13 2.5v2.5h-2.5" />),
  externalLink: line(<path d="M9 2.5h4.5V7M13.5 2.5L7.5 8.5M12 9.5v3a1 1 0 0 1-1 1H3.5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h3" />),
  branch: line(
    <>
      <circle cx="5" cy="3.5" r="1.5" />
      <circle cx="5" cy="12.5" r="1.5" />
      <circle cx="11" cy="5.5" r="1.5" />
      <path d="M5 5v6M11 7c0 3-6 2-6 4" />
    </>,
  ),
  terminal: line(<path d="M3 4.5l3.5 3.5L3 11.5M8 12h5" />),
  trash: line(<path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 9h5.6l.7-9" />),
  filter: line(<path d="M2.5 3.5h11l-4.2 5v4l-2.6 1.2V8.5z" />),
  stop: line(<rect x="4.5" y="4.5" width="7" height="7" rx="1" />),
  play: line(<path d="M5.5 3.5v9l7-4.5z" />),
  more: line(<path d="M4 8h.01M8 8h.01M12 8h.01" />),

  dismiss: frame(<path d="M6 6l12 12M18 6L6 18" />),
  keyboard: frame(
    <>
      <rect x="2.5" y="6" width="19" height="12" rx="2" />
      <path d="M6.5 10h1M10.5 10h1M14.5 10h1M7 14h10" />
    </>,
  ),
  settings: frame(
    <>
      <circle cx="12" cy="12" r="3" />
      <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />
    </>,
  ),
  openFolder: frame(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />),
  cloneRemote: frame(
    <>
      <path d="M7 18a5 5 0 1 1 .9-9.9A6 6 0 0 1 19 10a4 4 0 0 1 0 8z" />
      <path d="M12 11v6M9.5 14.5L12 17l2.5-2.5" />
    </>,
  ),
  pullRequests: frame(
    <>
      <circle cx="6" cy="6" r="2.2" />
      <circle cx="6" cy="18" r="2.2" />
      <circle cx="18" cy="18" r="2.2" />
      <path d="M6 8.2v7.6M18 15.8V9a3 3 0 0 0-3-3h-4M13 3.5L10.5 6 13 8.5" />
    </>,
  ),
  repository: frame(
    <>
      <path d="M5 4.5A1.5 1.5 0 0 1 6.5 3H19v15H6.5A1.5 1.5 0 0 0 5 19.5z" />
      <path d="M5 19.5A1.5 1.5 0 0 0 6.5 21H19v-3" />
    </>,
  ),
  add: frame(<path d="M12 5v14M5 12h14" />),

  tagMark: mark(
    <>
      <path d="M2 2h6l6 6-6 6-6-6z" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinejoin="round" />
      <circle cx="5.5" cy="5.5" r="1.2" fill="currentColor" />
    </>,
  ),
  remoteMark: mark(
    <path
      d="M4.5 12.5h7a3 3 0 0 0 .4-6A4 4 0 0 0 4.2 7.3a2.6 2.6 0 0 0 .3 5.2z"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinejoin="round"
    />,
  ),
  worktreeMark: mark(
    <>
      <rect x="2" y="5" width="8" height="8" rx="1.5" fill="none" stroke="currentColor" strokeWidth="1.5" />
      <path d="M6 2.5h6a1.5 1.5 0 0 1 1.5 1.5v6" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </>,
  ),
  pinMark: mark(
    <path d="M6 2h4l-.5 4 2.5 2.5H4L6.5 6zM8 8.5V14" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinejoin="round" />,
  ),

  windowMinimize: glyph(<path d="M1 5h8" />),
  windowMaximize: glyph(<rect x="1.5" y="1.5" width="7" height="7" />),
  windowClose: glyph(<path d="M1.5 1.5l7 7M8.5 1.5l-7 7" />),
};

export type IconName = keyof typeof DRAWINGS;

export function Icon({ name, className }: { name: IconName; className?: string }) {
  const { grid, body } = DRAWINGS[name];
  const { className: gridClass, ...attributes } = GRIDS[grid];
  const classes = [gridClass, className].filter(Boolean).join(" ");
  return (
    <svg {...attributes} className={classes || undefined} aria-hidden="true">
      {body}
    </svg>
  );
}
