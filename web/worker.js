// The page's worker: the only place the module runs. In front of this file
// the page's build puts LBM640_WASM (the module's WebAssembly, base64),
// createLbm640 (Emscripten's loader) and fflate (the zip library). Each
// message asks for one thing and is answered with the same id.
"use strict";

function fromBase64(text) {
  const bytes = atob(text);
  const out = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) out[i] = bytes.charCodeAt(i);
  return out;
}

// The module is given its WebAssembly, so that it fetches nothing.
const ready = createLbm640({ wasmBinary: fromBase64(LBM640_WASM) });

// --- Calling the module ------------------------------------------------------

function copyIn(module, bytes) {
  const at = module._malloc(Math.max(bytes.length, 1));
  if (at === 0) throw new Error("out of memory");
  module.HEAPU8.set(bytes, at);
  return at;
}

function readText(module, at) {
  const heap = module.HEAPU8;
  let end = at;
  while (heap[end] !== 0) end++;
  return new TextDecoder().decode(heap.subarray(at, end));
}

// The program's run on one file: its status, and the output file or the
// failure's line as the program prints it.
function center(module, name, bytes) {
  const input = copyIn(module, bytes);
  const nameAt = copyIn(module, new TextEncoder().encode(name + "\0"));
  try {
    const status = module._lbm640_center(input, bytes.length, nameAt);
    const result = {
      status,
      width: module._lbm640_input_width(),
      height: module._lbm640_input_height(),
    };
    if (status === 0) {
      const at = module._lbm640_output();
      result.output = module.HEAPU8.slice(at, at + module._lbm640_output_size());
    } else {
      result.message = readText(module, module._lbm640_message());
      result.stream = module._lbm640_message_stream() === 1 ? "stdout" : "stderr";
      result.reason = readText(module, module._lbm640_reason());
    }
    return result;
  } finally {
    module._free(input);
    module._free(nameAt);
    module._lbm640_release();
  }
}

// A picture read for showing: its size, indices and palette, copied out.
function picture(module, bytes) {
  const input = copyIn(module, bytes);
  try {
    if (module._lbm640_preview(input, bytes.length) !== 0) return null;
    const width = module._lbm640_preview_width();
    const height = module._lbm640_preview_height();
    const pixels = module._lbm640_preview_pixels();
    const palette = module._lbm640_preview_palette();
    return {
      width,
      height,
      pixels: module.HEAPU8.slice(pixels, pixels + width * height),
      palette: module.HEAPU8.slice(palette, palette + 768),
    };
  } finally {
    module._free(input);
    module._lbm640_release();
  }
}

// --- Previews ------------------------------------------------------------------

// The top `rows` rows as a bitmap the page draws at once.
async function preview(module, bytes, rows) {
  const read = picture(module, bytes);
  if (!read) return { width: 0, height: 0, rows: 0, bitmap: null };
  const shown = Math.min(rows, read.height);
  const colours = new Uint32Array(256);
  const rgba = new Uint8Array(4);
  const word = new Uint32Array(rgba.buffer);
  for (let i = 0; i < 256; i++) {
    rgba.set([read.palette[3 * i], read.palette[3 * i + 1], read.palette[3 * i + 2], 255]);
    colours[i] = word[0];
  }
  const image = new ImageData(read.width, shown);
  const out = new Uint32Array(image.data.buffer);
  for (let i = 0; i < out.length; i++) out[i] = colours[read.pixels[i]];
  const bitmap = await createImageBitmap(image);
  return { width: read.width, height: read.height, rows: shown, bitmap };
}

// --- PNG -------------------------------------------------------------------------

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A PNG chunk: length, type, data, and the CRC of type and data.
function pngChunk(type, data) {
  const chunk = new Uint8Array(12 + data.length);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) chunk[4 + i] = type.charCodeAt(i);
  chunk.set(data, 8);
  view.setUint32(8 + data.length, crc32(chunk.subarray(4, 8 + data.length)));
  return chunk;
}

// The centered picture as an indexed PNG: the same 256 palette entries and
// pixel indices, so nothing about its colours changes.
function png(module, bytes) {
  const read = picture(module, bytes);
  if (!read) throw new Error("the centered file does not read back");
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, read.width);
  view.setUint32(4, read.height);
  header.set([8, 3, 0, 0, 0], 8);  // 8 bits a pixel, palette colours, no interlace
  const rows = new Uint8Array((read.width + 1) * read.height);  // each row led by filter 0
  for (let y = 0; y < read.height; y++)
    rows.set(read.pixels.subarray(y * read.width, (y + 1) * read.width), y * (read.width + 1) + 1);
  const parts = [
    new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]),
    pngChunk("IHDR", header),
    pngChunk("PLTE", read.palette),
    pngChunk("IDAT", fflate.zlibSync(rows, { level: 6 })),
    pngChunk("IEND", new Uint8Array(0)),
  ];
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// --- The zip -----------------------------------------------------------------------

function zip(files, failures) {
  const contents = {};
  for (const file of files) contents[file.path] = file.bytes;
  if (failures) contents["failures.txt"] = new TextEncoder().encode(failures);
  return fflate.zipSync(contents, { level: 6 });
}

// --- Messages ------------------------------------------------------------------------

self.onmessage = async (event) => {
  const { id, type } = event.data;
  try {
    const module = await ready;
    if (type === "center") {
      const result = center(module, event.data.name, new Uint8Array(event.data.bytes));
      self.postMessage({ id, ok: true, ...result }, result.output ? [result.output.buffer] : []);
    } else if (type === "preview") {
      const result = await preview(module, new Uint8Array(event.data.bytes), event.data.rows);
      self.postMessage({ id, ok: true, ...result }, result.bitmap ? [result.bitmap] : []);
    } else if (type === "png") {
      const made = png(module, new Uint8Array(event.data.bytes));
      self.postMessage({ id, ok: true, png: made }, [made.buffer]);
    } else if (type === "zip") {
      const made = zip(event.data.files, event.data.failures);
      self.postMessage({ id, ok: true, zip: made }, [made.buffer]);
    } else {
      throw new Error(`no such request: ${type}`);
    }
  } catch (error) {
    self.postMessage({ id, ok: false, error: String(error && error.message ? error.message : error) });
  }
};
