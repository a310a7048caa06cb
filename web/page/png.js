// The PNG container around the export library's samples and text: chunks with
// their CRC around the browser's own zlib stream (CompressionStream 'deflate'),
// no encoder shipped. Used by the export worker, which streams its rows.

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// length, type, data, CRC of type and data (PNG's chunk layout, big-endian).
function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

async function zlib(parts) {
  const stream = new Blob(parts).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The parts of a 16-bit grey PNG without alpha, side x side: `pairs` the
// "key\0value\0" text, `scanlines` the filtered rows (one array or several).
export async function pngParts(side, pairs, scanlines) {
  const header = new Uint8Array(13);
  const hv = new DataView(header.buffer);
  hv.setUint32(0, side);
  hv.setUint32(4, side);
  header[8] = 16;   // bits per sample
  header[9] = 0;    // grey
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header)];
  // Each tEXt chunk is one key, a NUL and its value.
  for (let at = 0; at < pairs.length;) {
    const keyEnd = pairs.indexOf(0, at);
    const valueEnd = pairs.indexOf(0, keyEnd + 1);
    parts.push(chunk('tEXt', pairs.slice(at, valueEnd)));
    at = valueEnd + 1;
  }
  parts.push(chunk('IDAT', await zlib(Array.isArray(scanlines) ? scanlines : [scanlines])));
  parts.push(chunk('IEND', new Uint8Array(0)));
  return parts;
}
