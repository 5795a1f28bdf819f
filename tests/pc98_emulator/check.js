#!/usr/bin/env node
// LUMO3D.COM and the kit's programs on a PC-98 that nobody here wrote: DOSBox-X in PC-98 mode
// (its built-in BIOS, no ROM files, a 386, EMS), from the npm package `emulators` (installed
// with `npm ci` from the lockfile beside this file), in headless Chromium, each program in an
// emulator of its own. What DOSBox-X shows and writes is compared with what our machine gives
// for the same lines (lumo3d dos, lumo3d render).
//
//   node check.js suite --lumo3d LUMO3D --programs DIR --examples DIR --scene SCENE --work DIR
//       the check the tests run: LUMOTEST with EMS and without, a console session, TRIANGLE's
//       screen, DEMO's frames; a line for each, then "N passed, N failed"
//   node check.js screen --files FILE,... --run LINE [--run LINE]... --expect PNG [--no-ems] [--work DIR]
//       runs the lines and passes when a picture DOSBox-X shows equals PNG (lumo3d dos
//       --screenshot of the same lines), in palette levels; then it presses a key, for a
//       program that waits for one
//   node check.js console --files FILE,... --run LINE [--run LINE]... --expect FILE [--no-ems] [--work DIR]
//       runs the lines, their output to a file, and passes when its bytes equal FILE (the
//       output of lumo3d dos --raw of the same lines)
// In both, a program that waits for a key gets RETURN once the screen has stood still for 4 s
// (give our side --keys "\r" for it).
//
// A run that aborts inside the emulator (or hangs past its time) is run again, three times at
// most; each line tells how many it took. The exit status is 0 when every check passed.
"use strict";

const child_process = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

// DOSBox-X shows palette level L (0 to 15) through a 6-bit DAC; our machine shows L x 17.
const dosbox_levels = [0, 16, 32, 48, 69, 85, 101, 117, 138, 154, 170, 186, 207, 223, 239, 255];
const most_attempts = 3;
const attempt_seconds = Number(process.env.ATTEMPT_SECONDS || 90);
const return_key = 257; // the emulator's key code of RETURN
const idle_seconds = 4;

// ---------------------------------------------------------------- pictures

// A picture as palette levels, three a pixel; null where a colour is no level of `levels`.
function to_levels(pixels, width, height, channels, levels) {
    const index = new Map(levels.map((value, level) => [value, level]));
    const out = new Uint8Array(width * height * 3);
    for (let i = 0, o = 0; i < width * height; ++i, o += 3) {
        for (let c = 0; c < 3; ++c) {
            const level = index.get(pixels[i * channels + c]);
            if (level === undefined) {
                return null;
            }
            out[o + c] = level;
        }
    }
    return { width, height, levels: out };
}

function same_levels(a, b) {
    return a && b && a.width === b.width && a.height === b.height && Buffer.compare(a.levels, b.levels) === 0;
}

// Where two pictures in levels differ: how many pixels, and the first.
function level_difference(got, expected) {
    if (!got) {
        return "colours that are no palette levels of DOSBox-X's";
    }
    if (got.width !== expected.width || got.height !== expected.height) {
        return `${got.width} x ${got.height} against ${expected.width} x ${expected.height}`;
    }
    let count = 0;
    let first = -1;
    for (let i = 0; i < got.levels.length; i += 3) {
        if (got.levels[i] !== expected.levels[i] || got.levels[i + 1] !== expected.levels[i + 1] ||
            got.levels[i + 2] !== expected.levels[i + 2]) {
            ++count;
            if (first < 0) {
                first = i / 3;
            }
        }
    }
    if (count === 0) {
        return null;
    }
    const at = (p) => `${p % got.width},${Math.floor(p / got.width)}`;
    const levels_at = (picture, p) => Array.from(picture.levels.slice(3 * p, 3 * p + 3)).join("/");
    return `${count} pixels differ, the first at ${at(first)}: levels ${levels_at(got, first)} against ` +
        `${levels_at(expected, first)}`;
}

// The PNG files lumo3d writes: 8-bit RGB, not interlaced.
function read_png(file) {
    const bytes = fs.readFileSync(file);
    let width = 0, height = 0;
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString("latin1", at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) {
                throw new Error(`${file}: not an 8-bit RGB PNG without interlacing`);
            }
        } else if (type === "IDAT") {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * 3;
    const pixels = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const left = x >= 3 ? pixels[y * stride + x - 3] : 0;
            const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const corner = x >= 3 && y > 0 ? pixels[(y - 1) * stride + x - 3] : 0;
            let value = line[x];
            if (filter === 1) {
                value += left;
            } else if (filter === 2) {
                value += up;
            } else if (filter === 3) {
                value += (left + up) >> 1;
            } else if (filter === 4) {
                const p = left + up - corner;
                const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
                value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
            }
            pixels[y * stride + x] = value & 0xFF;
        }
    }
    return { width, height, pixels };
}

function png_of_levels(picture) {
    return to_levels(picture.pixels, picture.width, picture.height, 3, dosbox_levels.map((_, l) => l * 17));
}

// A picture DOSBox-X showed, as a PNG beside the check's other files, to look at.
function write_png(file, pixels, width, height, channels) {
    const crc_table = Array.from({ length: 256 }, (_, n) => {
        let c = n;
        for (let k = 0; k < 8; ++k) {
            c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        }
        return c >>> 0;
    });
    const crc = (buffer) => {
        let c = 0xFFFFFFFF;
        for (const b of buffer) {
            c = crc_table[(c ^ b) & 0xFF] ^ (c >>> 8);
        }
        return (c ^ 0xFFFFFFFF) >>> 0;
    };
    const chunk = (type, body) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(body.length, 0);
        head.write(type, 4, "latin1");
        const tail = Buffer.alloc(4);
        tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
        return Buffer.concat([head, body, tail]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header[8] = 8;
    header[9] = 2;
    const raw = Buffer.alloc((width * 3 + 1) * height);
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            for (let c = 0; c < 3; ++c) {
                raw[y * (width * 3 + 1) + 1 + x * 3 + c] = pixels[(y * width + x) * channels + c];
            }
        }
    }
    fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
        chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]));
}

// ---------------------------------------------------------------- the emulator

const emulators_folder = path.join(__dirname, "node_modules", "emulators", "dist");

// The configuration of a PC-9801 with a 386, its own BIOS and EMS (or none), and the lines to
// run at its prompt, their output into OUT.TXT; DONE.TXT says they are done. With `on_screen`,
// the last line's output goes to the console instead: a program that draws gets the screen as
// at a real prompt (the service's graphics start clears the text screen through it).
function configuration(lines, ems, on_screen = false) {
    const template = fs.readFileSync(path.join(__dirname, "dosbox-x.conf"), "utf8");
    const commands = lines.map((line, i) =>
        on_screen && i === lines.length - 1 ? line : `${line} ${i === 0 ? ">" : ">>"} OUT.TXT`);
    return template.replace("ems=true", `ems=${ems}`) +
        ["mount c .", "c:", ...commands, "echo done > DONE.TXT", ""].join("\n");
}

function find_chromium() {
    const candidates = [process.env.CHROMIUM, "chromium", "chromium-browser", "google-chrome"].filter(Boolean);
    for (const name of candidates) {
        if (child_process.spawnSync(name, ["--version"], { stdio: "ignore" }).status === 0) {
            return name;
        }
    }
    throw new Error("no Chromium to run DOSBox-X in (scripts/install-deps.sh installs Debian's; or set CHROMIUM)");
}

// One run of the emulator: resolves with { outcome: "done" | "abort" | "timeout", files, why }.
// `on_frame(picture)` sees each picture DOSBox-X shows ({ pixels, width, height, channels }) and
// returns true to have a key pressed.
function run_emulator(job, work, on_frame) {
    return new Promise((resolve) => {
        const files = {};
        let chromium = null;
        let settled = false;
        let wants_key = false;
        let last_frame = Date.now();
        const seen = new Set();
        let idle_key_pressed = false;
        const finish = (outcome, why) => {
            if (settled) {
                return;
            }
            settled = true;
            clearTimeout(timer);
            if (chromium) {
                chromium.kill("SIGKILL");
            }
            server.close();
            resolve({ outcome, files, why });
        };
        const reply = (response, object) => {
            response.setHeader("Content-Type", "application/json");
            response.end(JSON.stringify(object));
        };
        const server = http.createServer((request, response) => {
            const url = new URL(request.url, "http://localhost");
            if (request.method === "GET") {
                let file = null;
                if (url.pathname === "/") {
                    file = path.join(__dirname, "emulator_page.html");
                } else if (url.pathname === "/job") {
                    return reply(response, { conf: job.conf, files: job.files.map((f) => path.basename(f)), read: job.read });
                } else if (url.pathname.startsWith("/emulators/")) {
                    file = path.join(emulators_folder, path.basename(url.pathname));
                } else if (url.pathname.startsWith("/files/")) {
                    file = job.files.find((f) => path.basename(f) === decodeURIComponent(path.basename(url.pathname)));
                }
                if (!file || !fs.existsSync(file)) {
                    response.statusCode = 404;
                    return response.end();
                }
                const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
                response.setHeader("Content-Type", types[path.extname(file)] || "application/octet-stream");
                return fs.createReadStream(file).pipe(response);
            }
            const body = [];
            request.on("data", (part) => body.push(part));
            request.on("end", () => {
                const bytes = Buffer.concat(body);
                if (url.pathname === "/tick") {
                    // A program that waits for a key while the screen stays as it is gets one,
                    // once: a program that waits for a key ends, and a screen that never
                    // matched ends the run instead of hanging it.
                    const idle = Date.now() - last_frame > idle_seconds * 1000;
                    const key = job.key_when_idle && idle && !idle_key_pressed ? return_key : 0;
                    idle_key_pressed = idle_key_pressed || key !== 0;
                    return reply(response, { key });
                }
                if (url.pathname === "/frame") {
                    // Idle is no picture unseen before: a blinking cursor shows two by turns.
                    const digest = crypto.createHash("sha1").update(bytes).digest("hex");
                    if (!seen.has(digest)) {
                        seen.add(digest);
                        last_frame = Date.now();
                    }
                    const picture = {
                        pixels: bytes, width: Number(url.searchParams.get("w")), height: Number(url.searchParams.get("h")),
                        channels: Number(url.searchParams.get("c")),
                    };
                    wants_key = on_frame(picture) || wants_key;
                    const key = wants_key ? return_key : 0;
                    wants_key = false;
                    return reply(response, { key });
                }
                if (url.pathname === "/file") {
                    files[url.searchParams.get("name")] = bytes;
                } else if (url.pathname === "/abort") {
                    finish("abort", bytes.toString("utf8").split("\n")[0]);
                } else if (url.pathname === "/done") {
                    finish("done");
                }
                response.end();
            });
        });
        const timer = setTimeout(() => finish("timeout", `no end within ${attempt_seconds} s`), attempt_seconds * 1000);
        server.listen(0, "127.0.0.1", () => {
            const profile = fs.mkdtempSync(path.join(work, "chromium-"));
            const flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio", `--user-data-dir=${profile}`];
            if (process.getuid && process.getuid() === 0) {
                flags.push("--no-sandbox"); // Chromium refuses to start as root otherwise
            }
            chromium = child_process.spawn(find_chromium(), [...flags, `http://127.0.0.1:${server.address().port}/`],
                { stdio: "ignore" });
            chromium.on("exit", () => {
                fs.rmSync(profile, { recursive: true, force: true });
                finish("abort", "Chromium ended");
            });
        });
    });
}

// A check run up to three times while the emulator aborts; `attempt()` makes a fresh judge
// for each run: { on_frame, verdict(result) -> { pass, detail } }.
async function run_check(name, job, work, attempt) {
    const started = Date.now();
    let retries = 0;
    let last = "";
    for (let n = 1; n <= most_attempts; ++n) {
        const judge = attempt();
        const result = await run_emulator(job, work, judge.on_frame);
        if (result.outcome === "done") {
            const { pass, detail } = judge.verdict(result);
            return { name, pass, detail, retries, seconds: (Date.now() - started) / 1000 };
        }
        last = `${result.outcome}: ${result.why}`;
        if (n < most_attempts) {
            ++retries;
        }
    }
    return {
        name, pass: false, detail: `the emulator aborted or hung ${most_attempts} times (the last: ${last})`, retries,
        seconds: (Date.now() - started) / 1000,
    };
}

function report(results) {
    for (const r of results) {
        console.log(`${r.name.padEnd(24)} ${r.pass ? "pass" : "FAIL"}  ${r.retries} ${r.retries === 1 ? "retry" : "retries"}` +
            `  ${r.seconds.toFixed(1)} s  ${r.detail}`);
    }
    const passed = results.filter((r) => r.pass).length;
    console.log(`${passed} passed, ${results.length - passed} failed`);
    return passed === results.length ? 0 : 1;
}

// ---------------------------------------------------------------- the checks

function console_judge(expected, also) {
    return () => ({
        on_frame: () => false,
        verdict: (result) => {
            const got = result.files["OUT.TXT"] || Buffer.alloc(0);
            if (Buffer.compare(got, expected) !== 0) {
                let at = 0;
                while (at < got.length && at < expected.length && got[at] === expected[at]) {
                    ++at;
                }
                return {
                    pass: false, detail: `${got.length} bytes against our ${expected.length}, first different at ` +
                        `byte ${at}: ${JSON.stringify(got.toString("latin1", at, at + 24))} against ` +
                        `${JSON.stringify(expected.toString("latin1", at, at + 24))}`,
                };
            }
            const extra = also ? also(got) : null;
            return extra ? { pass: false, detail: extra } : { pass: true, detail: `${got.length} bytes equal ours` };
        },
    });
}

// The screen equals `expected` (in levels) at some refresh: then a key is pressed.
function screen_judge(expected, work, name) {
    return () => {
        let matched = false;
        let closest = null;
        let shown = 0;
        return {
            on_frame: (picture) => {
                const levels = to_levels(picture.pixels, picture.width, picture.height, picture.channels, dosbox_levels);
                ++shown;
                if (!matched && same_levels(levels, expected)) {
                    matched = true;
                    write_png(path.join(work, `${name}.dosbox.png`), picture.pixels, picture.width, picture.height,
                        picture.channels);
                    return true;
                }
                if (!matched && picture.width === expected.width && picture.height === expected.height) {
                    closest = level_difference(levels, expected);
                    write_png(path.join(work, `${name}.dosbox.png`), picture.pixels, picture.width, picture.height,
                        picture.channels);
                }
                return false;
            },
            verdict: () => matched ? { pass: true, detail: `the screen equals ours in palette levels (${shown} pictures)` }
                : { pass: false, detail: `no picture of ${shown} equals ours; the last: ${closest}` },
        };
    };
}

// Every frame of `expected` shown, in order, each once, nothing between them.
function frames_judge(expected, work, name) {
    return () => {
        const shown = []; // distinct in levels, in order
        return {
            on_frame: (picture) => {
                const levels = to_levels(picture.pixels, picture.width, picture.height, picture.channels, dosbox_levels);
                if (!shown.length || !same_levels(shown[shown.length - 1].levels, levels)) {
                    shown.push({ levels, picture });
                }
                return false;
            },
            verdict: () => {
                const first = shown.findIndex((s) => same_levels(s.levels, expected[0]));
                if (first < 0) {
                    return { pass: false, detail: `the first frame is not among the ${shown.length} pictures shown` };
                }
                for (let f = 0; f < expected.length; ++f) {
                    const s = shown[first + f];
                    if (!s) {
                        return { pass: false, detail: `frames ${f} to ${expected.length - 1} are missing` };
                    }
                    write_png(path.join(work, `${name}.dosbox.${f}.png`), s.picture.pixels, s.picture.width,
                        s.picture.height, s.picture.channels);
                    const difference = level_difference(s.levels, expected[f]);
                    if (difference) {
                        return { pass: false, detail: `frame ${f}: ${difference}` };
                    }
                }
                return { pass: true, detail: `all ${expected.length} frames equal ours in palette levels, none missing` };
            },
        };
    };
}

function lumotest_summary(text) {
    const counts = /\n(\d+) passed, (\d+) failed\s*$/.exec(text.toString("latin1"));
    if (!counts || counts[2] !== "0") {
        return "LUMOTEST did not end with N passed, 0 failed";
    }
    return null;
}

function run_ours(lumo3d, args) {
    const run = child_process.spawnSync(lumo3d, args, { maxBuffer: 64 << 20 });
    if (run.error || (run.status !== 0 && run.status !== 1)) {
        throw new Error(`lumo3d ${args.join(" ")}: ${run.error || run.stderr.toString()}`);
    }
    return run;
}

async function suite(options) {
    const work = options.work;
    fs.rmSync(work, { recursive: true, force: true });
    fs.mkdirSync(work, { recursive: true });
    const programs = (names) => names.map((n) => path.join(options.programs, n));
    // Our machine's side: the programs in one folder, as DOSBox-X's drive C: holds them.
    const folder = fs.mkdtempSync(path.join(work, "programs-"));
    for (const file of [...programs(["LUMO3D.COM", "LUMOTEST.COM", "DEMO.COM", "SCENE.L3M", "SCENE.L3T", "SCENE.L3P"]),
        path.join(options.examples, "TRIANGLE.COM")]) {
        fs.copyFileSync(file, path.join(folder, path.basename(file)));
    }
    const ours = (lines, extra = []) => run_ours(options.lumo3d,
        ["dos", "--raw", "--path", folder, ...extra, ...lines.flatMap((l) => ["-c", l])]).stdout;
    const in_folder = (names) => names.map((n) => path.join(folder, n));
    const results = [];
    const lumotest = ["LUMO3D", "LUMOTEST"];
    results.push(await run_check("LUMOTEST with EMS", {
        conf: configuration(lumotest, true), files: in_folder(["LUMO3D.COM", "LUMOTEST.COM"]), read: ["OUT.TXT"],
    }, work, console_judge(ours(lumotest), lumotest_summary)));
    results.push(await run_check("LUMOTEST without EMS", {
        conf: configuration(lumotest, false), files: in_folder(["LUMO3D.COM", "LUMOTEST.COM"]), read: ["OUT.TXT"],
    }, work, console_judge(ours(lumotest, ["--no-ems"]), lumotest_summary)));
    const session = ["LUMO3D", "LUMO3D", "LUMOTEST", "LUMO3D R"];
    results.push(await run_check("console session", {
        conf: configuration(session, true), files: in_folder(["LUMO3D.COM", "LUMOTEST.COM"]), read: ["OUT.TXT"],
    }, work, console_judge(ours(session))));

    const triangle_png = path.join(work, "triangle.ours.png");
    run_ours(options.lumo3d, ["dos", "--path", folder, "-c", "LUMO3D", "-c", "TRIANGLE", "--screenshot", triangle_png,
        "--screenshot-at-key"]);
    results.push(await run_check("TRIANGLE", {
        conf: configuration(["LUMO3D", "TRIANGLE"], true, true), files: in_folder(["LUMO3D.COM", "TRIANGLE.COM"]),
        read: ["OUT.TXT"], key_when_idle: true,
    }, work, screen_judge(png_of_levels(read_png(triangle_png)), work, "triangle")));

    const frames = options.frames;
    const rendered = path.join(work, "demo-rendered");
    fs.mkdirSync(rendered, { recursive: true });
    run_ours(options.lumo3d, ["render", options.scene, "-q", "-o", path.join(rendered, "f%03d.png")]);
    const expected = Array.from({ length: frames },
        (_, f) => png_of_levels(read_png(path.join(rendered, `f${String(f).padStart(3, "0")}.png`))));
    results.push(await run_check(`DEMO ${frames}`, {
        conf: configuration(["LUMO3D", `DEMO ${frames}`], true, true),
        files: in_folder(["LUMO3D.COM", "DEMO.COM", "SCENE.L3M", "SCENE.L3T", "SCENE.L3P"]), read: ["OUT.TXT"],
    }, work, frames_judge(expected, work, "demo")));
    return report(results);
}

// ---------------------------------------------------------------- the command line

function parse(argv) {
    const options = { run: [], files: [], ems: true, work: null, frames: 8 };
    for (let i = 0; i < argv.length; ++i) {
        const value = () => {
            if (i + 1 >= argv.length) {
                throw new Error(`${argv[i]} takes a value`);
            }
            return argv[++i];
        };
        switch (argv[i]) {
            case "--lumo3d": options.lumo3d = value(); break;
            case "--programs": options.programs = value(); break;
            case "--examples": options.examples = value(); break;
            case "--scene": options.scene = value(); break;
            case "--frames": options.frames = Number(value()); break;
            case "--work": options.work = value(); break;
            case "--files": options.files.push(...value().split(",")); break;
            case "--run": options.run.push(value()); break;
            case "--expect": options.expect = value(); break;
            case "--no-ems": options.ems = false; break;
            default: throw new Error(`unknown argument ${argv[i]} (see the start of check.js)`);
        }
    }
    return options;
}

async function main() {
    const [command, ...rest] = process.argv.slice(2);
    const options = parse(rest);
    options.work = options.work || fs.mkdtempSync(path.join(os.tmpdir(), "lumo3d-pc98-"));
    fs.mkdirSync(options.work, { recursive: true });
    if (!fs.existsSync(emulators_folder)) {
        throw new Error(`${emulators_folder} is missing: run npm ci in ${__dirname}`);
    }
    if (command === "suite") {
        for (const needed of ["lumo3d", "programs", "examples", "scene"]) {
            if (!options[needed]) {
                throw new Error(`suite needs --${needed}`);
            }
        }
        return suite(options);
    }
    if (command === "screen" || command === "console") {
        if (!options.run.length || !options.files.length || !options.expect) {
            throw new Error(`${command} needs --files, --run and --expect`);
        }
        const job = {
            conf: configuration(options.run, options.ems, command === "screen"), files: options.files, read: ["OUT.TXT"],
            key_when_idle: true,
        };
        const judge = command === "screen"
            ? screen_judge(png_of_levels(read_png(options.expect)), options.work, "screen")
            : console_judge(fs.readFileSync(options.expect));
        return report([await run_check(command, job, options.work, judge)]);
    }
    throw new Error("usage: check.js suite|screen|console ... (see the start of check.js)");
}

main().then((status) => process.exit(status), (error) => {
    console.error(`check.js: ${error.message}`);
    process.exit(2);
});
