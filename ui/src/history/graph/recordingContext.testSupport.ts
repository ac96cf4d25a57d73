// A 2D context stand-in that records what is drawn, for checking frames without a browser.
import type { GraphContext } from "./drawGraph";

export interface Stroke {
  color: string;
  width: number;
  dash: number[];
  /** Points of the path, in order; curves contribute their end point. */
  points: Array<[number, number]>;
  curved: boolean;
}

export interface Fill {
  color: string;
  kind: "path" | "rect" | "text";
  points: Array<[number, number]>;
  arcs: Array<{ x: number; y: number; r: number }>;
  text?: string;
  font?: string;
}

// The graph paints with colour strings only; anything else is recorded as a marker.
const colorOf = (style: string | CanvasGradient | CanvasPattern): string => (typeof style === "string" ? style : "[non-colour paint]");

export class RecordingContext implements GraphContext {
  strokeStyle: string | CanvasGradient | CanvasPattern = "#000";
  fillStyle: string | CanvasGradient | CanvasPattern = "#000";
  lineWidth = 1;
  lineCap: CanvasLineCap = "butt";
  lineJoin: CanvasLineJoin = "miter";
  font = "10px sans-serif";
  textAlign: CanvasTextAlign = "start";
  textBaseline: CanvasTextBaseline = "alphabetic";

  transforms: number[][] = [];
  clears: number[][] = [];
  strokes: Stroke[] = [];
  fills: Fill[] = [];
  private dash: number[] = [];
  private points: Array<[number, number]> = [];
  private arcs: Array<{ x: number; y: number; r: number }> = [];
  private curved = false;

  setTransform(...args: unknown[]): void {
    this.transforms.push(args as number[]);
  }
  clearRect(x: number, y: number, w: number, h: number): void {
    this.clears.push([x, y, w, h]);
  }
  save(): void {}
  restore(): void {}
  beginPath(): void {
    this.points = [];
    this.arcs = [];
    this.curved = false;
  }
  moveTo(x: number, y: number): void {
    this.points.push([x, y]);
  }
  lineTo(x: number, y: number): void {
    this.points.push([x, y]);
  }
  quadraticCurveTo(_cx: number, _cy: number, x: number, y: number): void {
    this.curved = true;
    this.points.push([x, y]);
  }
  arc(x: number, y: number, r: number): void {
    this.arcs.push({ x, y, r });
  }
  closePath(): void {}
  setLineDash(segments: number[]): void {
    this.dash = [...segments];
  }
  stroke(): void {
    if (this.arcs.length > 0) {
      this.strokes.push({
        color: colorOf(this.strokeStyle),
        width: this.lineWidth,
        dash: this.dash,
        points: this.arcs.map((a) => [a.x, a.y] as [number, number]),
        curved: true,
      });
      this.lastArcRadius = this.arcs[0].r;
      return;
    }
    this.strokes.push({
      color: colorOf(this.strokeStyle),
      width: this.lineWidth,
      dash: this.dash,
      points: [...this.points],
      curved: this.curved,
    });
  }
  lastArcRadius = 0;
  fill(): void {
    this.fills.push({ color: colorOf(this.fillStyle), kind: "path", points: [...this.points], arcs: [...this.arcs] });
  }
  fillRect(x: number, y: number, w: number, h: number): void {
    this.fills.push({
      color: colorOf(this.fillStyle),
      kind: "rect",
      points: [
        [x, y],
        [x + w, y + h],
      ],
      arcs: [],
    });
  }
  fillText(text: string, x: number, y: number): void {
    this.fills.push({ color: colorOf(this.fillStyle), kind: "text", points: [[x, y]], arcs: [], text, font: this.font });
  }

  /** Straight vertical segments at x, as [y0, y1] pairs. */
  verticalsAt(x: number): Array<[number, number]> {
    return this.strokes
      .filter((s) => !s.curved && s.points.length === 2 && s.points[0][0] === x && s.points[1][0] === x)
      .map((s) => [s.points[0][1], s.points[1][1]]);
  }

  /** Node circles filled, by centre and radius. */
  nodes(): Array<{ x: number; y: number; r: number; color: string }> {
    return this.fills
      .filter((f) => f.kind === "path" && f.arcs.length === 1)
      .map((f) => ({ ...f.arcs[0], color: f.color }));
  }
}
