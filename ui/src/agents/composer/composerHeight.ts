// The composer's height: 200 px at first, dragged by its top edge between 126 and 480 px.
export const COMPOSER_HEIGHT = 200;
export const COMPOSER_MIN_HEIGHT = 126;
export const COMPOSER_MAX_HEIGHT = 480;

export const draggedHeight = (start: number, startY: number, y: number): number =>
  Math.min(COMPOSER_MAX_HEIGHT, Math.max(COMPOSER_MIN_HEIGHT, start + (startY - y)));
