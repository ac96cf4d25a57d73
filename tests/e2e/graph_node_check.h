#pragma once

#include <string>

namespace vellumark::e2e {

// A page script body (after page_script_helpers and a rowCount() / canvas() pair): the nodes of
// the visible rows as the drawing made them (its fill calls on the canvas) and as its pixels
// show them; each must lie whole inside the drawing. Returns {checked, problems, shown, lanes}.
inline std::string graph_node_check_script() {
  return R"JS(
  const c = canvas();
  const scroller = el(".commit-graph-scroller");
  const context = c.getContext("2d");
  const arcs = [];
  const arc = context.arc;
  const fill = context.fill;
  let path = [];
  context.arc = function (x, y, r, ...rest) { path.push({ x, y, r }); return arc.call(this, x, y, r, ...rest); };
  context.beginPath = ((begin) => function () { path = []; return begin.call(this); })(context.beginPath);
  context.fill = function (...args) { arcs.push(...path); return fill.apply(this, args); };
  // A scroll of one pixel and back draws two frames.
  const top = scroller.scrollTop;
  scroller.scrollTop = top + 1;
  scroller.dispatchEvent(new Event("scroll"));
  await sleep(120);
  scroller.scrollTop = top;
  scroller.dispatchEvent(new Event("scroll"));
  await sleep(120);
  delete context.arc;
  delete context.fill;
  delete context.beginPath;
  const shown = Math.round(c.getBoundingClientRect().width);
  const scrollTop = scroller.scrollTop;
  const first = Math.ceil(scrollTop / 30);
  const last = Math.min(rowCount(), Math.floor((scrollTop + scroller.clientHeight) / 30)) - 1;
  const ratio = c.width / c.clientWidth;
  const image = context.getImageData(0, 0, c.width, c.height).data;
  const alpha = (x, y) => image[(Math.round(y * ratio) * c.width + Math.round(x * ratio)) * 4 + 3];
  const problems = [];
  let checked = 0;
  for (let row = first; row <= last; row += 1) {
    const middle = row * 30 - scrollTop + 15;
    const node = arcs.filter((a) => Math.abs(a.y - middle) < 0.01 && a.r <= 10).pop();
    if (!node) { problems.push({ row, missing: true }); continue; }
    checked += 1;
    if (node.x - node.r < 0 || node.x + node.r > shown) problems.push({ row, x: node.x, r: node.r, shown });
    if (!(alpha(node.x, middle) > 0)) problems.push({ row, unpainted: node.x });
  }
  return { checked, problems, shown, lanes: Number(el(".commit-graph").dataset.graphLanes) };
)JS";
}

}  // namespace vellumark::e2e
