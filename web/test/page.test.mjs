// The page in headless Chromium, opened from disk (and once served): every
// file it is given is answered as the program answers it, byte for byte;
// folders, drops and the zip; hostile names and inputs; nothing leaves the
// machine; the keyboard reaches everything; axe finds no violation.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { spawnSync } from "node:child_process";
import { unzipSync, unzlibSync } from "fflate";
import {
  basename,
  catchDownloads,
  filesIn,
  join,
  launch,
  native,
  networkRequests,
  openPage,
  removeScratch,
  root,
  rows,
  scratch,
  servePage,
  waitForRows,
} from "./support.mjs";

const SAMPLES = join(root, "tests", "samples");
const SEEDS = join(root, "tests", "fuzz", "corpus");
const EXAMPLE = join(root, "examples", "sunset.lbm");
const ZIP_NAME = "lbm640-centered.zip";

let browser;
let work;

before(async () => {
  browser = await launch();
  work = scratch();
});

after(async () => {
  await browser.close();
  removeScratch(work);
});

// Nothing went wrong in the page that the test did not ask for.
function assertQuiet(opened) {
  assert.deepEqual(networkRequests(opened), [], "requests besides the page");
  assert.deepEqual(opened.dialogs, [], "dialogs");
  assert.deepEqual(opened.errors, [], "errors in the page");
}

// The rows against the program run on each file in `folder` under the name
// the row carries; returns the program's answers.
function assertAsTheProgram(got, folder) {
  return got.map((row) => {
    const expected = native(folder, row.name, work);
    assert.equal(row.status, expected.status, `status of ${row.name}`);
    assert.equal(row.message, expected.status === 0 ? undefined : expected.message, `message of ${row.name}`);
    return { ...row, bytes: expected.bytes };
  });
}

// The zip holds each centered file under its name and, when any failed,
// failures.txt: a line each, the name, a tab and the message.
function assertZip(zip, expected) {
  const centered = expected.filter((row) => row.status === 0);
  const failed = expected.filter((row) => row.status !== 0);
  const names = centered.map((row) => row.name);
  if (failed.length > 0) names.push("failures.txt");
  assert.deepEqual(Object.keys(zip).sort(), names.sort());
  for (const row of centered) assert.ok(Buffer.from(zip[row.name]).equals(row.bytes), `bytes of ${row.name}`);
  if (failed.length > 0)
    assert.equal(
      Buffer.from(zip["failures.txt"]).toString("utf8"),
      failed.map((row) => `${row.name}\t${row.message}\n`).join(""),
    );
}

async function pickFiles(page, paths) {
  const input = await page.$("#pick");
  await input.uploadFile(...paths);
}

async function downloadZip(opened, folder) {
  const next = await catchDownloads(opened.page, folder);
  const zipped = next(ZIP_NAME);
  await opened.page.click("#download-all");
  return unzipSync(new Uint8Array(await zipped));
}

describe("the page opened from disk", () => {
  test("centers every sample and fuzz seed as the program does, in the worker alone", async () => {
    const files = [...filesIn(SAMPLES), ...filesIn(SEEDS)];
    const opened = await openPage(browser);
    await pickFiles(opened.page, files);
    await waitForRows(opened.page, files.length);
    const got = await rows(opened.page);
    assert.deepEqual(got.map((row) => row.name), files.map((file) => basename(file)));
    const expected = got.map((row, i) => assertAsTheProgram([row], join(files[i], ".."))[0]);
    const downloads = join(work, "samples");
    mkdirSync(downloads);
    assertZip(await downloadZip(opened, downloads), expected);
    const summary = await opened.page.$eval("#summary", (element) => element.textContent);
    const centered = expected.filter((row) => row.status === 0).length;
    assert.equal(summary, `${centered} centered, ${expected.length - centered} failed`);
    // The main thread never compiled WebAssembly; a worker did the work.
    assert.deepEqual(await opened.page.evaluate(() => window.mainThreadWasm), []);
    assert.ok((await opened.page.evaluate(() => window.workersMade)) >= 1);
    assert.equal(await opened.page.evaluate(() => typeof createLbm640), "undefined");
    assertQuiet(opened);
    await opened.page.close();
  });

  test("a picked folder gives its pictures with their paths, subfolders included", async () => {
    const top = join(work, "picked");
    const art = join(top, "art");
    mkdirSync(join(art, "sub", "deeper"), { recursive: true });
    mkdirSync(join(art, "x.lbm"));
    copyFileSync(EXAMPLE, join(art, "title.lbm"));
    copyFileSync(join(SEEDS, "too-wide.lbm"), join(art, "sub", "Wide.LBM"));
    copyFileSync(join(SAMPLES, "zigimg_sample-8bit.acbm"), join(art, "sub", "deeper", "pic.Iff"));
    copyFileSync(EXAMPLE, join(art, "x.lbm", "inner.ilbm"));
    writeFileSync(join(art, "notes.txt"), "not a picture");
    copyFileSync(EXAMPLE, join(art, "sunset.png"));
    const opened = await openPage(browser);
    const input = await opened.page.$("#pick-folder");
    await input.uploadFile(art);
    const names = ["art/sub/Wide.LBM", "art/sub/deeper/pic.Iff", "art/title.lbm", "art/x.lbm/inner.ilbm"];
    await waitForRows(opened.page, names.length);
    const got = await rows(opened.page);
    assert.deepEqual(got.map((row) => row.name), names);
    const expected = assertAsTheProgram(got, top);
    assert.match(expected[0].message, /^art\/sub\/Wide\.LBM : Too wide/);
    const downloads = join(work, "folder");
    mkdirSync(downloads);
    assertZip(await downloadZip(opened, downloads), expected);
    assertQuiet(opened);
    await opened.page.close();
  });

  test("dropped files are tried whatever their names", async () => {
    const opened = await openPage(browser);
    const dropped = [
      { name: "sunset.bin", bytes: readFileSync(EXAMPLE) },
      { name: "ham.iff", bytes: readFileSync(join(SAMPLES, "zigimg_sample-ham.iff")) },
    ];
    for (const file of dropped) writeFileSync(join(work, file.name), file.bytes);
    // A drop made by a script: its items have no entries, only files.
    await opened.page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const file of files)
        transfer.items.add(new File([Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0))], file.name));
      document.body.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }, dropped.map((file) => ({ name: file.name, base64: file.bytes.toString("base64") })));
    await waitForRows(opened.page, dropped.length);
    const got = await rows(opened.page);
    assert.deepEqual(got.map((row) => row.name), ["sunset.bin", "ham.iff"]);
    assertAsTheProgram(got, work);
    assertQuiet(opened);
    await opened.page.close();
  });

  test("a dropped folder's entries are walked by the batch rule, a dropped file always tried", async () => {
    const opened = await openPage(browser);
    const picture = readFileSync(EXAMPLE).toString("base64");
    await opened.page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const file = (path) => ({
        name: path.split("/").pop(),
        fullPath: `/${path}`,
        isFile: true,
        isDirectory: false,
        file: (given) => setTimeout(() => given(new File([bytes], path.split("/").pop()))),
      });
      // A reader gives two entries at a time, then none.
      const folder = (path, children) => ({
        name: path.split("/").pop(),
        fullPath: `/${path}`,
        isFile: false,
        isDirectory: true,
        createReader: () => {
          let given = 0;
          return {
            readEntries: (done) =>
              setTimeout(() => {
                const part = children.slice(given, given + 2);
                given += part.length;
                done(part);
              }),
          };
        },
      });
      const pics = folder("pics", [
        file("pics/a.lbm"),
        file("pics/notes.txt"),
        folder("pics/sub.lbm", [file("pics/sub.lbm/d.acbm"), file("pics/sub.lbm/c.Ilbm")]),
        file("pics/B.IFF"),
        file("pics/e.bbm"),
      ]);
      const roots = [pics, file("any.name")];
      const items = roots.map((entry) => ({ kind: "file", webkitGetAsEntry: () => entry, getAsFile: () => null }));
      const drop = new DragEvent("drop", { bubbles: true, cancelable: true });
      Object.defineProperty(drop, "dataTransfer", { value: { items, files: [] } });
      document.body.dispatchEvent(drop);
    }, picture);
    const names = ["pics/B.IFF", "pics/a.lbm", "pics/e.bbm", "pics/sub.lbm/c.Ilbm", "pics/sub.lbm/d.acbm", "any.name"];
    await waitForRows(opened.page, names.length);
    const got = await rows(opened.page);
    assert.deepEqual(got.map((row) => row.name), names);
    assert.deepEqual(got.map((row) => row.status), names.map(() => 0));
    assertQuiet(opened);
    await opened.page.close();
  });

  test("each centered row gives its file under its own name, and a PNG of it", async () => {
    const folder = join(work, "rows");
    mkdirSync(join(folder, "art"), { recursive: true });
    copyFileSync(join(SAMPLES, "zigimg_sample-ilbm-4bit-compressed-atari.iff"), join(folder, "art", "atari.iff"));
    const opened = await openPage(browser);
    await opened.page.$("#pick-folder").then((input) => input.uploadFile(join(folder, "art")));
    await waitForRows(opened.page, 1);
    const [expected] = assertAsTheProgram(await rows(opened.page), folder);
    const downloads = join(work, "row-downloads");
    mkdirSync(downloads);
    const next = await catchDownloads(opened.page, downloads);
    const file = next("atari.iff");
    await opened.page.click("#results .row button[aria-label^='Centered file']");
    assert.ok((await file).equals(expected.bytes));
    const png = next("atari.png");
    await opened.page.click("#results .row button[aria-label^='PNG']");
    // The PNG's colours, pixel by pixel, are those netpbm reads from the
    // program's output.
    writeFileSync(join(work, "atari-native.lbm"), expected.bytes);
    const ppm = spawnSync("ilbmtoppm", [join(work, "atari-native.lbm")], { encoding: "buffer" });
    assert.equal(ppm.status, 0, ppm.stderr.toString());
    assert.ok(pngColours(await png).equals(ppmColours(ppm.stdout)));
    assertQuiet(opened);
    await opened.page.close();
  });

  test("a name that looks like markup is shown as text", async () => {
    const name = "<img src=x onerror=alert(1)>.lbm";
    copyFileSync(EXAMPLE, join(work, name));
    const opened = await openPage(browser);
    const imagesBefore = await opened.page.$$eval("img", (all) => all.length);
    await pickFiles(opened.page, [join(work, name)]);
    await waitForRows(opened.page, 1);
    assert.equal(await opened.page.$eval("#results .row h3", (heading) => heading.textContent), name);
    assert.equal(await opened.page.$$eval("img", (all) => all.length), imagesBefore);
    assert.equal(await opened.page.$$eval("[onerror]", (all) => all.length), 0);
    assertQuiet(opened);
    await opened.page.close();
  });

  test("a picture 65535 rows high and 50 MB of junk get the program's answers", async () => {
    const tall = join(work, "tall.lbm");
    writeFileSync(tall, tallPicture());
    const junk = join(work, "junk.lbm");
    writeFileSync(junk, junkBytes(50 * 1024 * 1024));
    const opened = await openPage(browser);
    await pickFiles(opened.page, [tall, junk]);
    await waitForRows(opened.page, 2);
    const expected = assertAsTheProgram(await rows(opened.page), work);
    assert.deepEqual(expected.map((row) => row.status), [0, 1]);
    const downloads = join(work, "large");
    mkdirSync(downloads);
    assertZip(await downloadZip(opened, downloads), expected);
    assertQuiet(opened);
    await opened.page.close();
  });

  test("the keyboard alone picks, converts and downloads", async () => {
    const opened = await openPage(browser);
    const page = opened.page;
    const focusById = async (id) => {
      for (let tab = 0; tab < 30; tab++) {
        await page.keyboard.press("Tab");
        if ((await page.evaluate(() => document.activeElement && document.activeElement.id)) === id) return;
      }
      assert.fail(`Tab never reached #${id}`);
    };
    await focusById("pick");
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 10000 }), page.keyboard.press("Space")]);
    await chooser.accept([EXAMPLE, join(SEEDS, "too-wide.lbm")]);
    await waitForRows(page, 2);
    const downloads = join(work, "keyboard");
    mkdirSync(downloads);
    const next = await catchDownloads(page, downloads);
    await focusById("download-all");
    const zipped = next(ZIP_NAME);
    await page.keyboard.press("Enter");
    const zip = unzipSync(new Uint8Array(await zipped));
    assert.deepEqual(Object.keys(zip).sort(), ["failures.txt", "sunset.lbm"]);
    assertQuiet(opened);
    await page.close();
  });

  test("axe finds no violation, empty or with results, wide or at a phone's width", async () => {
    const axe = readFileSync(join(root, "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
    const opened = await openPage(browser);
    const page = opened.page;
    const violations = async () => {
      await page.evaluate(axe);
      return page.evaluate(async () =>
        (await window.axe.run(document)).violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`),
      );
    };
    assert.deepEqual(await violations(), [], "the empty page");
    await pickFiles(page, [EXAMPLE, join(SEEDS, "too-wide.lbm"), join(SAMPLES, "zigimg_sample-ham.iff")]);
    await waitForRows(page, 3);
    await page.waitForFunction(() => [...document.querySelectorAll("canvas")].some((canvas) => canvas.width > 0));
    assert.deepEqual(await violations(), [], "with results");
    // The README's picture of the page, when asked for.
    if (process.env.LBM640_SCREENSHOT) {
      await page.setViewport({ width: 1100, height: 1000 });
      await page.waitForFunction(() => [...document.querySelectorAll("canvas")].every((c) => c.width > 0));
      await page.screenshot({ path: process.env.LBM640_SCREENSHOT, fullPage: true });
    }
    await page.setViewport({ width: 360, height: 740 });
    assert.deepEqual(await violations(), [], "at a phone's width");
    // Nothing but a picture's own frame scrolls sideways.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= document.documentElement.clientWidth));
    assertQuiet(opened);
    await page.close();
  });
});

describe("the page served over HTTP", () => {
  test("works as it does from disk", async () => {
    const folder = join(work, "served-in");
    mkdirSync(folder);
    copyFileSync(EXAMPLE, join(folder, "sunset.lbm"));
    copyFileSync(join(SEEDS, "too-wide.lbm"), join(folder, "too-wide.lbm"));
    const served = await servePage();
    try {
      const opened = await openPage(browser, served.url);
      await pickFiles(opened.page, [join(folder, "sunset.lbm"), join(folder, "too-wide.lbm")]);
      await waitForRows(opened.page, 2);
      const expected = assertAsTheProgram(await rows(opened.page), folder);
      const downloads = join(work, "served");
      mkdirSync(downloads);
      assertZip(await downloadZip(opened, downloads), expected);
      assertQuiet(opened);
      await opened.page.close();
    } finally {
      await served.close();
    }
  });
});

// --- Inputs made here --------------------------------------------------------------

function chunk(id, data) {
  const head = Buffer.alloc(8);
  head.write(id, 0, "latin1");
  head.writeUInt32BE(data.length, 4);
  return Buffer.concat([head, data, Buffer.alloc(data.length % 2)]);
}

// 640 x 65535, 8 planes, a PBM whose rows are five runs of 128 pixels.
function tallPicture() {
  const width = 640;
  const height = 65535;
  const header = Buffer.alloc(20);
  header.writeUInt16BE(width, 0);
  header.writeUInt16BE(height, 2);
  header[8] = 8;  // planes
  header[10] = 1;  // ByteRun1
  header[14] = 1;
  header[15] = 1;
  header.writeInt16BE(width, 16);
  header.writeInt16BE(200, 18);
  const palette = Buffer.alloc(768);
  for (let i = 0; i < 768; i++) palette[i] = (i * 7) & 0xff;
  const body = Buffer.alloc(height * 10);
  for (let y = 0; y < height; y++)
    for (let run = 0; run < 5; run++) {
      body[y * 10 + run * 2] = 0x81;  // 128 copies
      body[y * 10 + run * 2 + 1] = (y + run * 40) & 0xff;
    }
  const chunks = Buffer.concat([Buffer.from("PBM ", "latin1"), chunk("BMHD", header), chunk("CMAP", palette), chunk("BODY", body)]);
  const form = Buffer.alloc(8);
  form.write("FORM", 0, "latin1");
  form.writeUInt32BE(chunks.length, 4);
  return Buffer.concat([form, chunks]);
}

// Bytes from a fixed seed, the same every run.
function junkBytes(size) {
  const bytes = Buffer.alloc(size);
  let state = 640;
  for (let i = 0; i < size; i++) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

// A PNG of palette colours, 8 bits a pixel, every row unfiltered (as the
// page writes them), as red, green and blue bytes.
function pngColours(png) {
  let at = 8;
  let width = 0;
  let palette;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      assert.deepEqual([...body.subarray(8, 13)], [8, 3, 0, 0, 0]);
    } else if (type === "PLTE") palette = body;
    else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const rows = Buffer.from(unzlibSync(Buffer.concat(data)));
  const height = rows.length / (width + 1);
  const out = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    assert.equal(rows[y * (width + 1)], 0);
    for (let x = 0; x < width; x++) palette.copy(out, (y * width + x) * 3, rows[y * (width + 1) + 1 + x] * 3, rows[y * (width + 1) + 1 + x] * 3 + 3);
  }
  return out;
}

// A binary PPM's pixels, its header skipped.
function ppmColours(ppm) {
  const header = ppm.toString("latin1", 0, 64).match(/^P6\s+\d+\s+\d+\s+255\s/);
  assert.ok(header);
  return ppm.subarray(header[0].length);
}
