// lbm640's page. Files picked, a folder picked, or files and folders dropped
// become rows, one a file in the order given; a Web Worker centers each with
// the program's own module and reads the pictures for showing, makes PNGs
// and the zip. This thread never runs the module: it keeps the page
// answering, however many files a batch holds. Every name is shown as text.
"use strict";

// The worker's whole source, put here when the page is made.
const WORKER_SOURCE = "@WORKER_SOURCE@";

// The pictures a folder gives: the README's batch rule. A file picked or
// dropped on its own is always tried.
const PICTURE_NAME = /\.(lbm|bbm|iff|ilbm|acbm)$/i;
const OUTPUT_WIDTH = 640;
// Previews show at most this many rows of a tall picture.
const PREVIEW_ROWS = 2048;
// Files being read or centered at once: enough to keep the worker busy.
const IN_FLIGHT = 4;
// Rows made, or results shown, in one go before the page answers again.
const ROWS_A_STEP = 100;
const SHOWN_A_STEP = 200;
const ZIP_NAME = "lbm640-centered.zip";

const $ = (id) => document.getElementById(id);
const pick = $("pick");
const pickFolder = $("pick-folder");
const summary = $("summary");
const progress = $("progress");
const downloadAll = $("download-all");
const clearButton = $("clear");
const list = $("results");

// --- The worker --------------------------------------------------------------

const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" })));
const waiting = new Map();
let nextCall = 0;

worker.onmessage = (event) => {
  const { id, ok, error, ...result } = event.data;
  const call = waiting.get(id);
  waiting.delete(id);
  if (ok) call.resolve(result);
  else call.reject(new Error(error));
};

// Asks the worker for `type` with `data`; `transfer`: buffers handed over.
function ask(type, data, transfer = []) {
  const id = nextCall++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, type, ...data }, transfer);
  });
}

// --- Rows --------------------------------------------------------------------

// Every file of the list: its row, its name, where its bytes are, and what
// centering it gave.
let entries = [];
const entryOfRow = new WeakMap();
let batch = { total: 0, done: 0, centered: 0, failed: 0 };
const queue = [];
let inFlight = 0;

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function makeRow(entry) {
  const row = element("li", "row");
  row.dataset.name = entry.name;
  row.append(element("h3", "name", entry.name), element("p", "sizes", "Waiting"));
  entry.row = row;
  entryOfRow.set(row, entry);
  return row;
}

function sizeText(width, height) {
  return `${width} x ${height}`;
}

// The integer zoom that fits a 640-wide picture in the row, at least 1:
// both pictures take it, so that their pixels compare.
function zoomFor(row) {
  return Math.max(1, Math.floor(row.clientWidth / (2 * OUTPUT_WIDTH + 16)));
}

function figure(caption) {
  const frame = element("div", "frame");
  const canvas = element("canvas");
  canvas.width = 0;
  canvas.height = 0;
  canvas.setAttribute("role", "img");
  frame.append(canvas);
  const made = element("figure");
  made.append(frame, element("figcaption", "", caption));
  return made;
}

function showResult(entry) {
  const { row, result } = entry;
  row.dataset.status = String(result.status);
  const sizes = row.querySelector(".sizes");
  const input = result.width > 0 ? sizeText(result.width, result.height) : "";
  if (result.status === 0) {
    sizes.textContent = `${input} -> ${sizeText(OUTPUT_WIDTH, result.height)}`;
    const pictures = element("div", "pictures");
    pictures.append(figure("Before"), figure("After"));
    const actions = element("div", "actions");
    // The file is made into a download only when asked for: a blob for
    // each of a thousand files costs the page more than centering them.
    const download = element("button", "", "Centered file");
    download.type = "button";
    download.setAttribute("aria-label", `Centered file ${entry.name}`);
    download.addEventListener("click", () =>
      save(entry.result.output, baseName(entry.name), "application/octet-stream"),
    );
    const png = element("button", "", "PNG");
    png.type = "button";
    png.setAttribute("aria-label", `PNG of the centered ${entry.name}`);
    png.addEventListener("click", () => savePng(entry, png));
    actions.append(download, png);
    row.append(pictures, actions);
    shown.observe(row);
  } else {
    row.dataset.message = result.message;
    sizes.textContent = input ? `${input}, not centered` : "Not centered";
    const message = element("p", "message");
    message.append(element("code", "", result.message));
    row.append(message, element("p", "reason", result.reason));
  }
}

// --- Previews: drawn while a row is on screen, dropped when it is far off ---

const shown = new IntersectionObserver(
  (changes) => {
    for (const change of changes) {
      const entry = entryOfRow.get(change.target);
      if (!entry || entry.cleared) continue;
      if (change.isIntersecting) drawPreviews(entry);
      else dropPreviews(entry);
    }
  },
  { rootMargin: "400px 0px" },
);

async function drawPreviews(entry) {
  if (entry.previewed) return;
  entry.previewed = true;
  const canvases = entry.row.querySelectorAll("canvas");
  const zoom = zoomFor(entry.row);
  const sources = [await entry.file.arrayBuffer(), entry.result.output.slice().buffer];
  const captions = ["before", "after"];
  for (let i = 0; i < 2; i++) {
    const preview = await ask("preview", { bytes: sources[i], rows: PREVIEW_ROWS }, [sources[i]]);
    if (!entry.previewed || !preview.bitmap) continue;
    const canvas = canvases[i];
    canvas.width = preview.width;
    canvas.height = preview.rows;
    canvas.style.width = `${preview.width * zoom}px`;
    canvas.style.height = `${preview.rows * zoom}px`;
    canvas.getContext("2d").drawImage(preview.bitmap, 0, 0);
    preview.bitmap.close();
    const part = preview.rows < preview.height ? `, the top ${preview.rows} of its ${preview.height} rows` : "";
    canvas.setAttribute("aria-label", `${entry.name} ${captions[i]} centering, ${sizeText(preview.width, preview.height)}${part}`);
    framesSized.observe(canvas.parentElement);
  }
}

// A picture wider than its frame scrolls inside it; the keyboard can then
// reach it to scroll it.
const framesSized = new ResizeObserver((changes) => {
  for (const { target: frame } of changes) {
    if (frame.scrollWidth > frame.clientWidth) frame.tabIndex = 0;
    else frame.removeAttribute("tabindex");
  }
});

function dropPreviews(entry) {
  if (!entry.previewed) return;
  entry.previewed = false;
  for (const canvas of entry.row.querySelectorAll("canvas")) {
    canvas.width = 0;
    canvas.height = 0;
    framesSized.unobserve(canvas.parentElement);
  }
}

// --- A batch -------------------------------------------------------------------

function baseName(path) {
  return path.slice(path.lastIndexOf("/") + 1);
}

function updateSummary() {
  const { total, done, centered, failed } = batch;
  const counts = `${centered} centered, ${failed} failed`;
  summary.textContent = total === 0 ? "No pictures yet." : done < total ? `${done} of ${total} done: ${counts}` : counts;
  progress.max = Math.max(total, 1);
  progress.value = done;
  progress.hidden = done >= total;
  downloadAll.disabled = centered + failed === 0;
  clearButton.disabled = entries.length === 0;
}

// Adds files ({file, name}) to the list, in their order, a step at a time.
async function addFiles(files) {
  for (let at = 0; at < files.length; at += ROWS_A_STEP) {
    const rows = document.createDocumentFragment();
    for (const file of files.slice(at, at + ROWS_A_STEP)) {
      const entry = { ...file, row: null, result: null, previewed: false, cleared: false };
      rows.append(makeRow(entry));
      entries.push(entry);
      queue.push(entry);
      batch.total++;
    }
    list.append(rows);
    updateSummary();
    pump();
    await nextStep();
  }
}

function nextStep() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Results are shown together, every SHOW_EVERY milliseconds: each showing
// costs the page a new layout, whatever it shows.
const SHOW_EVERY = 100;
const toShow = [];
let showing = false;

function pump() {
  while (inFlight < IN_FLIGHT && queue.length > 0) {
    const entry = queue.shift();
    inFlight++;
    center(entry).finally(() => {
      inFlight--;
      pump();
    });
  }
}

async function center(entry) {
  let result;
  try {
    const bytes = await entry.file.arrayBuffer();
    result = await ask("center", { name: entry.name, bytes }, [bytes]);
  } catch (error) {
    // A file the browser could not read is reported as the program
    // reports an input it cannot open.
    result = { status: 5, message: `${entry.name}: ${error.message}`, reason: "The file could not be read.", width: 0, height: 0 };
  }
  entry.result = result;
  toShow.push(entry);
  if (!showing) {
    showing = true;
    setTimeout(showResults, SHOW_EVERY);
  }
}

function showResults() {
  for (const entry of toShow.splice(0, SHOWN_A_STEP)) {
    if (entry.cleared) continue;
    showResult(entry);
    batch.done++;
    if (entry.result.status === 0) batch.centered++;
    else batch.failed++;
  }
  updateSummary();
  showing = toShow.length > 0;
  if (showing) setTimeout(showResults, SHOW_EVERY);
}

function clearList() {
  for (const entry of entries) {
    entry.cleared = true;
    shown.unobserve(entry.row);
  }
  entries = [];
  queue.length = 0;
  batch = { total: 0, done: 0, centered: 0, failed: 0 };
  list.replaceChildren();
  updateSummary();
}

// --- Taking the results --------------------------------------------------------

function save(bytes, name, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function savePng(entry, button) {
  button.disabled = true;
  try {
    const { png } = await ask("png", { bytes: entry.result.output.slice().buffer });
    save(png, baseName(entry.name).replace(/\.[^.]*$/, "") + ".png", "image/png");
  } finally {
    button.disabled = false;
  }
}

// Two files of the same path in one zip would be one: later ones get a
// number.
function uniquePath(path, taken) {
  let unique = path;
  for (let n = 2; taken.has(unique); n++) unique = path.replace(/(\.[^./]*)?$/, ` (${n})$1`);
  taken.add(unique);
  return unique;
}

async function saveAll() {
  const done = entries.filter((entry) => entry.result);
  const taken = new Set(["failures.txt"]);
  const files = done
    .filter((entry) => entry.result.status === 0)
    .map((entry) => ({ path: uniquePath(entry.name, taken), bytes: entry.result.output.slice() }));
  const failures = done
    .filter((entry) => entry.result.status !== 0)
    .map((entry) => `${entry.name}\t${entry.result.message}\n`)
    .join("");
  downloadAll.disabled = true;
  try {
    const { zip } = await ask("zip", { files, failures }, files.map((file) => file.bytes.buffer));
    save(zip, ZIP_NAME, "application/zip");
  } finally {
    downloadAll.disabled = false;
  }
}

// --- Choosing files ---------------------------------------------------------------

function byName(a, b) {
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
}

pick.addEventListener("change", () => {
  addFiles([...pick.files].map((file) => ({ file, name: file.name })));
  pick.value = "";
});

pickFolder.addEventListener("change", () => {
  const files = [...pickFolder.files]
    .filter((file) => PICTURE_NAME.test(file.name))
    .map((file) => ({ file, name: file.webkitRelativePath || file.name }))
    .sort(byName);
  addFiles(files);
  pickFolder.value = "";
});

// All the entries of a dropped folder: a reader gives them a part at a time.
async function folderEntries(folder) {
  const reader = folder.createReader();
  const all = [];
  for (;;) {
    const part = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (part.length === 0) return all;
    all.push(...part);
  }
}

function fileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// Dropped entries as files with their paths: a file on its own always, a
// folder's files by the batch rule, its subfolders walked.
async function filesOfEntries(dropped) {
  const found = [];
  const walk = async (folder) => {
    const children = (await folderEntries(folder)).sort(byName);
    for (const child of children) {
      if (child.isDirectory) await walk(child);
      else if (child.isFile && PICTURE_NAME.test(child.name))
        found.push({ file: await fileOf(child), name: child.fullPath.replace(/^\//, "") });
    }
  };
  for (const entry of dropped) {
    if (entry.isDirectory) await walk(entry);
    else if (entry.isFile) found.push({ file: await fileOf(entry), name: entry.name });
  }
  return found;
}

let dragDepth = 0;
document.addEventListener("dragenter", (event) => {
  event.preventDefault();
  dragDepth++;
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) document.body.classList.remove("dragging");
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", async (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("dragging");
  const transfer = event.dataTransfer;
  if (!transfer) return;
  // The entries must be taken while the event lasts. A drop made by a
  // script, or a browser without entries, gives only the files.
  const items = [...(transfer.items || [])].filter((item) => item.kind === "file");
  const dropped = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  const files =
    dropped.length > 0 && dropped.every(Boolean)
      ? await filesOfEntries(dropped)
      : [...transfer.files].map((file) => ({ file, name: file.name }));
  addFiles(files);
});

downloadAll.addEventListener("click", saveAll);
clearButton.addEventListener("click", clearList);
updateSummary();
