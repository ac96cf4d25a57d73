// Small marks used inside branch and tag badges.
export const TagMark = () => (
  <svg className="graph-mark" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M2 2h6l6 6-6 6-6-6z" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinejoin="round" />
    <circle cx="5.5" cy="5.5" r="1.2" fill="currentColor" />
  </svg>
);

export const RemoteMark = () => (
  <svg className="graph-mark" viewBox="0 0 16 16" aria-hidden="true">
    <path
      d="M4.5 12.5h7a3 3 0 0 0 .4-6A4 4 0 0 0 4.2 7.3a2.6 2.6 0 0 0 .3 5.2z"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.5"
      strokeLinejoin="round"
    />
  </svg>
);

export const PinMark = () => (
  <svg className="graph-mark" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M6 2h4l-.5 4 2.5 2.5H4L6.5 6zM8 8.5V14" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinejoin="round" />
  </svg>
);
