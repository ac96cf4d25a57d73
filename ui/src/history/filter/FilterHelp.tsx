// The filter syntax help behind the "?" button; scrolling or resizing closes it.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { placeHelp, type HelpPlacement } from "./helpPlacement";

const SYNTAX: readonly [string, string][] = [
  ["main", "references whose name contains the text"],
  ["branch:  remote:  tag:", "only that kind of reference"],
  ["at:origin  at:local", "references present at a remote, or local only"],
  ["~branch:main", "follow that reference's complete history"],
  ["-tag:v1", "leave matching references out"],
  ["author:me  author:Jane", "commits by an author"],
  ["msg:fix login", "commits whose message contains the words"],
  ["sha:1a2b", "commits whose id begins with 4 to 40 hex digits"],
  ["/^release-/", "a regular expression between slashes"],
];

export function FilterHelp({
  title = "Repository filters",
  syntax = SYNTAX,
  buttonTitle = "Filter help",
}: {
  title?: string;
  syntax?: readonly [string, string][];
  buttonTitle?: string;
}) {
  const [placement, setPlacement] = useState<HelpPlacement | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (placement === null) return;
    const close = () => setPlacement(null);
    window.addEventListener("resize", close);
    window.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("resize", close);
      window.removeEventListener("scroll", close, true);
    };
  }, [placement]);
  const toggle = () => {
    const rect = button.current?.getBoundingClientRect();
    if (placement !== null || !rect) {
      setPlacement(null);
      return;
    }
    setPlacement(placeHelp(rect, { width: window.innerWidth, height: window.innerHeight }));
  };
  const position = placement && ({
    "--help-left": `${placement.left}px`,
    "--help-width": `${placement.width}px`,
    "--help-top": placement.top === null ? "auto" : `${placement.top}px`,
    "--help-bottom": placement.bottom === null ? "auto" : `${placement.bottom}px`,
  } as CSSProperties);
  return (
    <>
      <button ref={button} type="button" className="filter-help-button" aria-label="Filter help" title={buttonTitle} aria-expanded={placement !== null} onClick={toggle}>
        ?
      </button>
      {position && (
        <div className="filter-help" role="dialog" aria-label={title} style={position}>
          <h4>{title}</h4>
          <dl>
            {syntax.map(([example, meaning]) => (
              <div key={example}>
                <dt>
                  <code>{example}</code>
                </dt>
                <dd>{meaning}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </>
  );
}
