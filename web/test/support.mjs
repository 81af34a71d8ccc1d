// What the page's tests share: the browser, the page opened from disk or
// served, a batch run through the page, the native program's answer for the
// same input, and downloads caught on disk.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const pagePath = process.env.LBM640_PAGE || join(root, "build-web", "lbm640.html");
export const program = process.env.LBM640_PROGRAM || join(root, "build", "lbm640");
const browserPath = process.env.LBM640_BROWSER || "/usr/bin/chromium";
// A batch of pictures may take this long in a slow browser.
const BATCH_TIME = 120000;

export function scratch() {
  return mkdtempSync(join(tmpdir(), "lbm640-page-"));
}

export function removeScratch(folder) {
  rmSync(folder, { recursive: true, force: true });
}

export async function launch() {
  return puppeteer.launch({
    executablePath: browserPath,
    headless: true,
    // Chromium's sandbox refuses to start as root.
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
  });
}

// Every request the page makes, by URL, counted from before it loads.
export async function openPage(browser, url = pathToFileURL(pagePath).href) {
  const page = await browser.newPage();
  const requests = [];
  await page.setRequestInterception(true);
  page.on("request", (request) => {
    requests.push(request.url());
    request.continue();
  });
  const dialogs = [];
  page.on("dialog", async (dialog) => {
    dialogs.push(dialog.message());
    await dialog.dismiss();
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  // Counts, on the page's own thread, every WebAssembly compilation and
  // every worker made.
  await page.evaluateOnNewDocument(() => {
    window.mainThreadWasm = [];
    for (const name of ["instantiate", "instantiateStreaming", "compile", "compileStreaming"]) {
      const original = WebAssembly[name];
      WebAssembly[name] = function (...args) {
        window.mainThreadWasm.push(name);
        return original.apply(this, args);
      };
    }
    const OriginalModule = WebAssembly.Module;
    WebAssembly.Module = function (...args) {
      window.mainThreadWasm.push("Module");
      return new OriginalModule(...args);
    };
    window.workersMade = 0;
    const OriginalWorker = window.Worker;
    window.Worker = class extends OriginalWorker {
      constructor(...args) {
        super(...args);
        window.workersMade++;
      }
    };
  });
  await page.goto(url, { waitUntil: "load" });
  return { page, requests, dialogs, errors, url };
}

// Requests other than the page itself, and data or blob URLs, which are no
// requests to anywhere.
export function networkRequests(opened) {
  return opened.requests.filter((url) => url !== opened.url && !/^(data|blob):/.test(url));
}

// Waits until the list holds `count` rows, each with its status.
export async function waitForRows(page, count) {
  await page.waitForFunction(
    (n) => {
      const rows = document.querySelectorAll("#results .row");
      return rows.length === n && [...rows].every((row) => row.dataset.status !== undefined);
    },
    { timeout: BATCH_TIME, polling: 100 },
    count,
  );
}

// Each row as the automation reads it.
export async function rows(page) {
  return page.$$eval("#results .row", (all) =>
    all.map((row) => ({
      name: row.dataset.name,
      status: Number(row.dataset.status),
      message: row.dataset.message,
    })),
  );
}

// What lbm640 says and writes for `name`, run in `folder`: its status, the
// line it printed (without its end), and the output file's bytes.
export function native(folder, name, work) {
  const output = join(work, `native-${process.hrtime.bigint()}.lbm`);
  const run = spawnSync(program, [name, output], { cwd: folder, encoding: "buffer" });
  const printed = Buffer.concat([run.stdout, run.stderr]).toString("utf8").replace(/\n$/, "");
  const bytes = existsSync(output) ? readFileSync(output) : null;
  rmSync(output, { force: true });
  return { status: run.status, message: printed, bytes };
}

// Downloads go to `folder`, which should be empty. Returns a function that
// starts waiting for the next download of `name`; the wait gives its bytes
// once the browser has written it whole.
export async function catchDownloads(page, folder) {
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const names = new Map();
  const waiting = [];
  session.on("Browser.downloadWillBegin", (event) => names.set(event.guid, event.suggestedFilename));
  session.on("Browser.downloadProgress", (event) => {
    if (event.state !== "completed") return;
    const name = names.get(event.guid);
    const at = waiting.findIndex((wait) => wait.name === name);
    if (at < 0) return;
    const wait = waiting.splice(at, 1)[0];
    clearTimeout(wait.timer);
    wait.done(readFileSync(join(folder, name)));
  });
  return (name) =>
    new Promise((done, failed) => {
      const timer = setTimeout(() => failed(new Error(`no download of ${name}`)), BATCH_TIME);
      waiting.push({ name, done, timer });
    });
}

// Serves the page alone on 127.0.0.1; returns its URL and how to stop.
export async function servePage() {
  const server = createServer((request, response) => {
    if (request.url === "/" || request.url === "/lbm640.html") {
      response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      response.end(readFileSync(pagePath));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  // The browser keeps its connection open: closing ends it too.
  const close = () =>
    new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    });
  return { url: `http://127.0.0.1:${port}/lbm640.html`, close };
}

// The regular files of a folder, sorted, as paths.
export function filesIn(folder) {
  return readdirSync(folder)
    .sort()
    .map((name) => join(folder, name))
    .filter((path) => statSync(path).isFile());
}

export { basename, join };
