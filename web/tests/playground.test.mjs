// The playground page in Debian's chromium, headless: the pictures it shows and the files it
// writes against what `lumo3d render` writes for the same scene, editing, dropped files, and a
// console free of errors. The page comes from `lumo3d serve`, as a user would have it.
//
// Settings (environment): LUMO3D_PROGRAM, the native lumo3d (default build/default/lumo3d);
// LUMO3D_SITE, the built page (default build/web); CHROMIUM, the browser (default: chromium or
// chromium-browser on PATH).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const sourceTree = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const program = process.env.LUMO3D_PROGRAM || path.join(sourceTree, 'build/default/lumo3d');
const site = process.env.LUMO3D_SITE || path.join(sourceTree, 'build/web');
const demoFolder = path.join(sourceTree, 'examples/demo');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'lumo3d-playground-'));

function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) {
        return candidate;
      }
    }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium (scripts/install-deps.sh) or set CHROMIUM');
}

function render(scene, output, frame) {
  const frameOption = frame === undefined ? [] : ['--frame', String(frame)];
  execFileSync(program, ['render', scene, '-o', output, '--quiet', ...frameOption]);
  return fs.readFileSync(output);
}

// Where two RGB(A) pictures of 640 x 400 differ: the count and the first dot.
function compareDots(actualPng, expectedPng) {
  const actual = PNG.sync.read(actualPng);
  const expected = PNG.sync.read(expectedPng);
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`);
  let differing = 0;
  let first = null;
  for (let i = 0; i < expected.width * expected.height; ++i) {
    for (let c = 0; c < 3; ++c) {
      if (actual.data[i * 4 + c] !== expected.data[i * 4 + c]) {
        ++differing;
        first ??= `(${i % expected.width}, ${Math.floor(i / expected.width)})`;
        break;
      }
    }
  }
  return { differing, first };
}

let server;
let baseUrl;
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), `no page in ${site}: run scripts/build-web.sh`);
  server = spawn(program, ['serve', '--port', '0', '--quiet', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  const firstLine = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (code) => reject(new Error(`lumo3d serve ended with ${code}`)));
  });
  baseUrl = /(http:\/\/\S+)/.exec(firstLine)[1];
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-extensions', '--disable-sync', '--no-first-run', '--mute-audio', '--disable-gpu'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox'); // chromium refuses to run as root with its sandbox
  }
  browser = await chromium.launch({ executablePath: findChromium(), headless: true, args });
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
  fs.rmSync(work, { recursive: true, force: true });
});

// A page of its own for each test, with everything its console says that is an error.
async function openPage(address = '') {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      errors.push(`${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => errors.push(`uncaught: ${error.message}`));
  page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) {
      errors.push(`${response.status()}: ${response.url()}`);
    }
  });
  await page.goto(`${baseUrl}index.html${address}`);
  await page.waitForFunction(() => document.body.dataset.status !== 'loading', null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => document.body.dataset.status), 'ready', await page.textContent('#status'));
  return { page, errors, close: () => context.close() };
}

function canvasPng(page) {
  return page.evaluate(() => document.getElementById('monitor').toDataURL('image/png'))
    .then((url) => Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

async function sceneText(page) {
  return page.inputValue('#source');
}

// Types a new scene text and waits for the page to have read it.
async function editScene(page, text) {
  const loads = await page.evaluate(() => window.lumo3dPlayground.state.loads);
  await page.fill('#source', text);
  await page.waitForFunction((before) => window.lumo3dPlayground.state.loads > before, loads, { timeout: 30000 });
}

// The page's scene folder as files in a folder here, with the scene file as the editor has it.
async function copyOfPageFolder(page, folder, extraFiles) {
  fs.cpSync(demoFolder, folder, { recursive: true });
  for (const [name, bytes] of Object.entries(extraFiles)) {
    fs.writeFileSync(path.join(folder, name), bytes);
  }
  fs.writeFileSync(path.join(folder, 'demo.toml'), await sceneText(page));
  return path.join(folder, 'demo.toml');
}

async function dropFiles(page, files) {
  const encoded = Object.entries(files).map(([name, bytes]) => ({ name, base64: Buffer.from(bytes).toString('base64') }));
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name));
    }
    return transfer;
  }, encoded);
  await page.dispatchEvent('main', 'drop', { dataTransfer });
}

function checkerPng(size, colours) {
  const png = new PNG({ width: size, height: size });
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const [r, g, b] = colours[((x >> 2) + (y >> 2)) & 1];
      png.data.set([r, g, b, 255], (y * size + x) * 4);
    }
  }
  return PNG.sync.write(png);
}

describe('the playground page', () => {
  test('loads in under 3 MB, compressed', (t) => {
    const files = fs.readdirSync(site, { recursive: true }).filter((name) => fs.statSync(path.join(site, name)).isFile());
    assert.ok(files.includes('lumo3d.wasm') && files.includes('index.html'), files.join(', '));
    const sizes = files.map((name) => {
      const bytes = fs.readFileSync(path.join(site, name));
      return { raw: bytes.length, compressed: zlib.gzipSync(bytes, { level: 9 }).length };
    });
    const compressed = sizes.reduce((sum, size) => sum + size.compressed, 0);
    const raw = sizes.reduce((sum, size) => sum + size.raw, 0);
    t.diagnostic(`the page: ${raw} bytes, ${compressed} compressed (gzip -9), in ${files.length} files`);
    assert.ok(compressed < 3 * 1024 * 1024, `${compressed} bytes compressed`);
  });

  test('#frame=30 shows, dot for dot, what render --frame 30 writes, at a whole scale, unsmoothed', async (t) => {
    const { page, errors, close } = await openPage('#frame=30');
    const expected = render(path.join(demoFolder, 'demo.toml'), path.join(work, 'frame30.png'), 30);
    const { differing, first } = compareDots(await canvasPng(page), expected);
    assert.equal(differing, 0, `${differing} dots differ, the first at ${first}`);
    const look = await page.evaluate(() => {
      const canvas = document.getElementById('monitor');
      return {
        frame: canvas.dataset.frame,
        size: `${canvas.width}x${canvas.height}`,
        scale: canvas.getBoundingClientRect().width / canvas.width,
        scaleY: canvas.getBoundingClientRect().height / canvas.height,
        rendering: getComputedStyle(canvas).imageRendering,
        playing: window.lumo3dPlayground.state.playing,
      };
    });
    assert.deepEqual([look.frame, look.size, look.playing], ['30', '640x400', false]);
    assert.ok(Number.isInteger(look.scale) && look.scale >= 1 && look.scale === look.scaleY, `scale ${look.scale}`);
    assert.equal(look.rendering, 'pixelated');
    // A frame later it is still frame 30: #frame=N holds still.
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => document.getElementById('monitor').dataset.frame), '30');
    const firstFrame = await page.evaluate(() => window.lumo3dPlayground.state.firstFrameMs);
    t.diagnostic(`first frame ${Math.round(firstFrame)} ms after opening the page`);
    assert.deepEqual(errors, []);
    await close();
  });

  test('plays at the scene\'s rate, and steps, pauses and seeks', async (t) => {
    const { page, errors, close } = await openPage();
    const frameNow = () => page.evaluate(() => Number(document.getElementById('monitor').dataset.frame));
    const start = await frameNow();
    await page.waitForTimeout(1000);
    const played = (await frameNow()) - start;
    assert.ok(played >= 5 && played <= 20, `played ${played} frames in a second at 15 a second`);
    await page.click('#play');
    const paused = await frameNow();
    await page.click('#step');
    assert.equal(await frameNow(), (paused + 1) % 90);
    await page.click('#step-back');
    await page.click('#step-back');
    assert.equal(await frameNow(), (paused + 89) % 90);
    await page.fill('#frame', '45');
    assert.equal(await frameNow(), 45);
    await page.evaluate(() => { window.location.hash = '#frame=12'; });
    await page.waitForFunction(() => document.getElementById('monitor').dataset.frame === '12');
    const rate = await page.evaluate(() => window.lumo3dPlayground.measure(60));
    t.diagnostic(`${rate.toFixed(1)} frames a second rendered and shown (demo, headless chromium)`);
    assert.deepEqual(errors, []);
    await close();
  });

  test('an edited scene changes the picture; an error shows its line and keeps the last good picture',
    async () => {
      const { page, errors, close } = await openPage('#frame=0');
      const before = await canvasPng(page);
      const original = await sceneText(page);
      const recoloured = original.replace('colour = "#b09a80"', 'colour = "#2040e0"');
      assert.notEqual(recoloured, original);
      await editScene(page, recoloured);
      const after = await canvasPng(page);
      assert.ok(compareDots(after, before).differing > 1000, 'the room changed colour');
      const expected = render(await copyOfPageFolder(page, path.join(work, 'edited'), {}),
        path.join(work, 'edited.png'), 0);
      assert.equal(compareDots(after, expected).differing, 0);

      const lines = recoloured.split('\n');
      const badLine = lines.findIndex((line) => line.startsWith('scale = 300')) + 1;
      lines[badLine - 1] = 'scale = = 300';
      await editScene(page, lines.join('\n'));
      assert.equal(await page.evaluate(() => document.body.dataset.scene), 'error');
      const message = await page.textContent('#error');
      assert.match(message, new RegExp(`^demo\\.toml:${badLine}:\\d+: `));
      assert.equal(await page.textContent('#line-numbers .bad'), `${badLine}\n`);
      assert.equal(compareDots(await canvasPng(page), after).differing, 0, 'the last good picture stays');
      await page.click('#error');
      const selected = await page.evaluate(() => {
        const editor = document.getElementById('source');
        return editor.value.slice(editor.selectionStart, editor.selectionEnd);
      });
      assert.equal(selected, 'scale = = 300', 'a click on the error selects its line');
      await editScene(page, recoloured);
      assert.equal(await page.evaluate(() => document.body.dataset.scene), 'good');
      assert.equal(await page.$('#line-numbers .bad'), null);
      assert.equal(await page.isHidden('#error'), true);
      assert.deepEqual(errors, []);
      await close();
    });

  test('an OBJ, a PNG and a JPEG dropped on the page join the scene as render reads them', async () => {
    const { page, errors, close } = await openPage('#frame=10');
    const before = await canvasPng(page);
    const pyramid = 'v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nv 0 2 0\n' +
      'f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 4 3 2 1\n';
    const tiles = checkerPng(32, [[220, 40, 40], [250, 250, 250]]);
    await dropFiles(page, { 'pyramid.obj': pyramid, 'tiles.png': tiles });
    await page.waitForFunction(() => window.lumo3dPlayground.state.loadedText.includes('obj = "pyramid.obj"'));
    const files = await page.$$eval('#files li', (items) => items.map((item) => item.textContent));
    assert.ok(files.includes('pyramid.obj') && files.includes('tiles.png'), files.join(', '));
    const after = await canvasPng(page);
    assert.ok(compareDots(after, before).differing > 1000, 'the new floor and the pyramid show');
    const expected = render(await copyOfPageFolder(page, path.join(work, 'dropped'),
      { 'pyramid.obj': pyramid, 'tiles.png': tiles }), path.join(work, 'dropped.png'), 10);
    const { differing, first } = compareDots(after, expected);
    assert.equal(differing, 0, `${differing} dots differ, the first at ${first}`);
    // A JPEG (made by the browser's own encoder) as the floor's texture.
    const jpeg = await page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 64;
      const context = canvas.getContext('2d');
      const gradient = context.createLinearGradient(0, 0, 64, 64);
      gradient.addColorStop(0, '#2060ff');
      gradient.addColorStop(1, '#ffd040');
      context.fillStyle = gradient;
      context.fillRect(0, 0, 64, 64);
      const url = canvas.toDataURL('image/jpeg', 0.9);
      return url.slice(url.indexOf(',') + 1);
    }).then((base64) => Buffer.from(base64, 'base64'));
    await dropFiles(page, { 'floor.jpg': jpeg });
    await editScene(page, (await sceneText(page)).replace('texture = "tiles.png"', 'texture = "floor.jpg"'));
    assert.equal(await page.evaluate(() => document.body.dataset.scene), 'good', await page.textContent('#error'));
    const withJpeg = await canvasPng(page);
    assert.ok(compareDots(withJpeg, after).differing > 1000, 'the JPEG floor shows');
    const expectedJpeg = render(await copyOfPageFolder(page, path.join(work, 'jpeg'),
      { 'pyramid.obj': pyramid, 'tiles.png': tiles, 'floor.jpg': jpeg }), path.join(work, 'jpeg.png'), 10);
    assert.equal(compareDots(withJpeg, expectedJpeg).differing, 0, 'the JPEG floor as render reads it');
    await dropFiles(page, { 'notes.pdf': 'x' });
    assert.match(await page.textContent('#status'), /Not added .*notes\.pdf/);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the downloads are the bytes render writes: the frame as PNG, the animation as GIF', async () => {
    const { page, errors, close } = await openPage('#frame=30');
    const [pngDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    assert.equal(pngDownload.suggestedFilename(), 'demo-frame30.png');
    const expectedPng = render(path.join(demoFolder, 'demo.toml'), path.join(work, 'download30.png'), 30);
    assert.ok(fs.readFileSync(await pngDownload.path()).equals(expectedPng), 'PNG bytes differ');
    const [gifDownload] = await Promise.all([
      page.waitForEvent('download', { timeout: 120000 }), page.click('#download-gif')]);
    assert.equal(gifDownload.suggestedFilename(), 'demo.gif');
    const expectedGif = render(path.join(demoFolder, 'demo.toml'), path.join(work, 'demo.gif'));
    const gif = fs.readFileSync(await gifDownload.path());
    assert.equal(gif.length, expectedGif.length, 'GIF length');
    assert.ok(gif.equals(expectedGif), 'GIF bytes differ');
    assert.deepEqual(errors, []);
    await close();
  });

  test('keys and a drag turn the camera as in lumo3d view; Home gives the scene\'s camera back', async () => {
    const { page, errors, close } = await openPage('#frame=20');
    const scene = await canvasPng(page);
    await page.click('#screen');
    await page.keyboard.press('ArrowLeft');
    const turned = await canvasPng(page);
    assert.ok(compareDots(turned, scene).differing > 1000, 'the left arrow turned the scene');
    assert.match(await page.textContent('#status'), /camera is moved/);
    await page.keyboard.press('+');
    assert.ok(compareDots(await canvasPng(page), turned).differing > 1000, '+ brought it nearer');
    await page.keyboard.press('Home');
    assert.equal(compareDots(await canvasPng(page), scene).differing, 0, 'Home: the scene\'s camera');
    const box = await page.locator('#monitor').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 10, { steps: 6 });
    await page.mouse.up();
    assert.ok(compareDots(await canvasPng(page), scene).differing > 1000, 'the drag turned the scene');
    assert.equal(await page.evaluate(() => document.getElementById('monitor').dataset.frame), '20');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the planes and the palette show on request, and add up to the picture', async () => {
    const { page, errors, close } = await openPage('#frame=30');
    assert.equal(await page.isHidden('#inside'), true);
    await page.check('#show-inside');
    const inside = await page.evaluate(() => {
      const planes = [...document.querySelectorAll('#planes canvas')].map((canvas) => {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const lit = [];
        for (let i = 0; i < data.length; i += 4) {
          lit.push(data[i] + data[i + 1] + data[i + 2] > 0 ? 1 : 0);
        }
        return { size: `${canvas.width}x${canvas.height}`, lit };
      });
      const palette = [...document.querySelectorAll('#palette .swatch')].map((s) => s.textContent);
      const monitor = document.getElementById('monitor');
      const shown = monitor.getContext('2d').getImageData(0, 0, monitor.width, monitor.height).data;
      return { planes, palette, shown: [...shown] };
    });
    assert.deepEqual(inside.planes.map((p) => p.size), ['640x200', '640x200', '640x200', '640x200']);
    assert.equal(inside.palette.length, 16);
    // Each dot of the monitor's even rasters is the palette colour of the code the planes give it.
    const colours = inside.palette.map((text) => /#([0-9a-f]{6})$/.exec(text)[1]);
    for (let y = 0; y < 200; y += 7) {
      for (let x = 0; x < 640; x += 3) {
        const code = inside.planes.reduce((sum, plane, bit) => sum | (plane.lit[y * 640 + x] << bit), 0);
        const at = (2 * y * 640 + x) * 4;
        const hex = [0, 1, 2].map((c) => inside.shown[at + c].toString(16).padStart(2, '0')).join('');
        assert.equal(hex, colours[code], `dot (${x}, ${2 * y})`);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  });
});
