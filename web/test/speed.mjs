// The page's speed, for tools/compare.sh (never a test): prints one line a
// measurement, "name value".
//
//   node web/test/speed.mjs module INPUT...      the module under node: for
//       each input, the median milliseconds of reading it, centering it
//       and writing the output file, over RUNS runs (15 unless set)
//   node web/test/speed.mjs page FOLDER COUNT    the page in headless
//       Chromium, given the folder's pictures by the folder input: the
//       milliseconds from the files given to the last result shown, the
//       longest task of the page's own thread while it converts (0 when
//       none took 50 ms), and the longest before it had the files: the
//       browser taking the folder
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { basename, join } from "node:path";
import { launch, openPage, removeScratch, root, scratch, waitForRows } from "./support.mjs";

const [what, ...rest] = process.argv.slice(2);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function moduleSpeed(inputs) {
  const folder = join(root, "build-web", "web");
  const create = createRequire(import.meta.url)(join(folder, "lbm640_module.js"));
  const module = await create({ wasmBinary: readFileSync(join(folder, "lbm640_module.wasm")) });
  const work = scratch();
  const runs = Number(process.env.RUNS || 15);
  const name = new TextEncoder().encode("input.lbm\0");
  for (const input of inputs) {
    const times = [];
    for (let run = 0; run < runs; run++) {
      const start = performance.now();
      const bytes = readFileSync(input);
      const at = module._malloc(bytes.length);
      module.HEAPU8.set(bytes, at);
      const nameAt = module._malloc(name.length);
      module.HEAPU8.set(name, nameAt);
      if (module._lbm640_center(at, bytes.length, nameAt) !== 0) throw new Error(`${input} was not centered`);
      const out = module._lbm640_output();
      writeFileSync(join(work, "out.lbm"), module.HEAPU8.subarray(out, out + module._lbm640_output_size()));
      module._free(at);
      module._free(nameAt);
      module._lbm640_release();
      times.push(performance.now() - start);
    }
    console.log(`${basename(input)} ${median(times).toFixed(3)}`);
  }
  removeScratch(work);
}

async function pageSpeed(folder, count) {
  const browser = await launch();
  try {
    const opened = await openPage(browser);
    const page = opened.page;
    // Long tasks (50 ms or more) from before the page is handed the files:
    // the browser's own taking of the picked folder comes before that.
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const task of list.getEntries()) window.longTasks.push({ start: task.startTime, duration: task.duration });
      }).observe({ type: "longtask", buffered: true });
      const input = document.getElementById("pick-folder");
      input.addEventListener("change", () => (window.filesGiven = performance.now()), { capture: true });
    });
    const input = await page.$("#pick-folder");
    const start = Date.now();
    await input.uploadFile(folder);
    await waitForRows(page, count);
    console.log(`page-ms ${Date.now() - start}`);
    const { tasks, given } = await page.evaluate(() => ({ tasks: window.longTasks, given: window.filesGiven }));
    const longest = (list) => Math.max(0, ...list.map((task) => task.duration)).toFixed(0);
    console.log(`longest-task-ms ${longest(tasks.filter((task) => task.start >= given))}`);
    console.log(`browser-pick-ms ${longest(tasks.filter((task) => task.start < given))}`);
  } finally {
    await browser.close();
  }
}

if (what === "module") await moduleSpeed(rest);
else if (what === "page") await pageSpeed(rest[0], Number(rest[1]));
else {
  console.error("use: speed.mjs module INPUT... | speed.mjs page FOLDER COUNT");
  process.exit(1);
}
