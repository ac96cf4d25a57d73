import { expect, it } from "vitest";
import { placeHelp } from "./helpPlacement";

it.each([
  ["below with 370 px of room", { top: 40, bottom: 64, left: 500 }, { width: 1200, height: 800 }, { left: 500, width: 300, top: 68, bottom: null }],
  ["below when more room is below than above", { top: 100, bottom: 124, left: 20 }, { width: 1200, height: 400 }, { left: 20, width: 300, top: 128, bottom: null }],
  ["above when the room is up there", { top: 600, bottom: 624, left: 20 }, { width: 1200, height: 800 }, { left: 20, width: 300, top: null, bottom: 204 }],
  ["kept 12 px inside the right edge", { top: 40, bottom: 64, left: 1150 }, { width: 1200, height: 800 }, { left: 888, width: 300, top: 68, bottom: null }],
  ["narrowed in a small window", { top: 40, bottom: 64, left: 0 }, { width: 200, height: 800 }, { left: 12, width: 176, top: 68, bottom: null }],
])("opens %s", (_name, button, viewport, expected) => {
  expect(placeHelp(button, viewport)).toEqual(expected);
});
