// The playground page: the scene's folder in the module's file system, the scene file in the
// editor, the monitor in the canvas, played at the scene's rate. Every picture comes from the
// module (web/exports.cpp), which renders as `lumo3d render` does.
'use strict';

(() => {
  const sceneFolder = '/scene';
  const outputFolder = '/out';
  const screenWidth = 640;
  const screenHeight = 400;
  const rowBytes = 80;
  const editDelay = 300; // ms of quiet typing before the scene is read again
  const droppable = /\.(obj|mtl|png|jpe?g|toml)$/i;
  const planeNames = ['plane 0 (blue)', 'plane 1 (red)', 'plane 2 (green)', 'plane 3 (fourth)'];
  const planeInk = [[80, 120, 255], [255, 80, 80], [80, 220, 80], [235, 235, 235]];

  const $ = (id) => document.getElementById(id);
  const monitor = $('monitor');
  const context = monitor.getContext('2d', { alpha: false });
  const picture = context.createImageData(screenWidth, screenHeight);
  const source = $('source');

  const state = {
    module: null,
    api: null,
    sceneFile: '',
    files: [],
    frames: 0,
    rate: 15,
    frame: 0,
    playing: true,
    good: false, // the editor's text loaded
    loadedText: '', // the scene text last loaded
    loads: 0, // times the scene was read, well or not
    nextDue: 0,
    editTimer: 0,
    firstFrameMs: null,
    renderedFrames: 0,
  };

  function setStatus(text) {
    $('status').textContent = text;
  }

  function bindApi(module) {
    const c = (name, result, args) => module.cwrap(name, result, args);
    return {
      load: c('lumo3d_load', 'number', ['string']),
      errorMessage: c('lumo3d_error_message', 'string', []),
      errorFile: c('lumo3d_error_file', 'string', []),
      errorLine: c('lumo3d_error_line', 'number', []),
      frames: c('lumo3d_frames', 'number', []),
      frameRate: c('lumo3d_frame_rate', 'number', []),
      render: c('lumo3d_render', 'number', ['number']),
      planes: c('lumo3d_planes', 'number', []),
      planeRows: c('lumo3d_plane_rows', 'number', []),
      palette: c('lumo3d_palette', 'number', []),
      writePictures: c('lumo3d_write_pictures', 'number', ['string', 'number', 'string']),
      orbit: c('lumo3d_orbit', 'number', ['string']),
      drag: c('lumo3d_drag', 'number', ['number', 'number']),
      cameraMoved: c('lumo3d_camera_moved', 'number', []),
    };
  }

  // The module's memory may grow and move: take the view afresh each time.
  function bytesAt(pointer, length) {
    return state.module.HEAPU8.subarray(pointer, pointer + length);
  }

  // Whole multiples of 640 x 400 that fit beside the editor, at least one.
  function fitScreen() {
    const editorRoom = 480;
    const room = Math.min(window.innerWidth - 72 - editorRoom, (window.innerHeight - 200) * (screenWidth / screenHeight));
    const scale = Math.max(1, Math.floor(room / screenWidth));
    monitor.style.width = `${screenWidth * scale}px`;
    monitor.style.height = `${screenHeight * scale}px`;
  }

  // Files.

  function listFiles() {
    const list = $('files');
    list.replaceChildren();
    for (const name of state.files) {
      const item = document.createElement('li');
      item.textContent = name;
      if (name === state.sceneFile) {
        item.className = 'scene-file';
      }
      list.append(item);
    }
  }

  function addFile(name, bytes) {
    state.module.FS.writeFile(`${sceneFolder}/${name}`, bytes);
    if (!state.files.includes(name)) {
      state.files.push(name);
      state.files.sort();
    }
  }

  async function loadDemo() {
    const listing = await (await fetch('demo/files.json')).json();
    const bodies = await Promise.all(
      listing.files.map(async (name) => {
        const response = await fetch(`demo/${name}`);
        if (!response.ok) {
          throw new Error(`demo/${name}: ${response.status} ${response.statusText}`);
        }
        return [name, new Uint8Array(await response.arrayBuffer())];
      }),
    );
    for (const [name, bytes] of bodies) {
      addFile(name, bytes);
    }
    state.sceneFile = listing.scene;
    source.value = state.module.FS.readFile(`${sceneFolder}/${state.sceneFile}`, { encoding: 'utf8' });
  }

  // The editor.

  function showLineNumbers(badLine) {
    const lines = source.value.split('\n').length;
    const numbers = $('line-numbers');
    numbers.replaceChildren();
    for (let line = 1; line <= lines; ++line) {
      const number = document.createElement('span');
      number.textContent = `${line}\n`;
      if (line === badLine) {
        number.className = 'bad';
      }
      numbers.append(number);
    }
    numbers.scrollTop = source.scrollTop;
  }

  // Selects line `line` of the editor and scrolls it into view.
  function goToLine(line) {
    const lines = source.value.split('\n');
    const start = lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0);
    source.focus();
    source.setSelectionRange(start, start + (lines[line - 1] || '').length);
    const lineHeight = parseFloat(getComputedStyle(source).lineHeight);
    source.scrollTop = Math.max(0, (line - 3) * lineHeight);
  }

  function showError(message, line) {
    const error = $('error');
    error.hidden = !message;
    error.textContent = message || '';
    error.dataset.line = line ? String(line) : '';
    error.title = line ? `Go to line ${line}` : '';
    error.classList.toggle('has-line', Boolean(line));
    showLineNumbers(line);
    $('download-png').disabled = Boolean(message);
    $('download-gif').disabled = Boolean(message);
  }

  // Writes the editor's text as the scene file and reads the scene again; on an error the
  // scene before stays, and so does its picture.
  function applyScene() {
    state.module.FS.writeFile(`${sceneFolder}/${state.sceneFile}`, source.value);
    ++state.loads;
    if (!state.api.load(state.sceneFile)) {
      const file = state.api.errorFile();
      const line = file === state.sceneFile ? state.api.errorLine() : 0;
      state.good = false;
      showError(state.api.errorMessage(), line);
      document.body.dataset.scene = 'error';
      return false;
    }
    state.good = true;
    state.loadedText = source.value;
    showError('', 0);
    document.body.dataset.scene = 'good';
    state.frames = state.api.frames();
    const slider = $('frame');
    slider.max = String(state.frames - 1);
    state.frame = Math.min(state.frame, state.frames - 1);
    show(state.frame);
    return true;
  }

  function sceneEdited() {
    showLineNumbers(0);
    clearTimeout(state.editTimer);
    state.editTimer = setTimeout(applyScene, editDelay);
  }

  // Pictures.

  function show(frame) {
    const pointer = state.api.render(frame);
    if (!pointer) {
      showError(state.api.errorMessage(), 0);
      pause();
      return;
    }
    picture.data.set(bytesAt(pointer, screenWidth * screenHeight * 4));
    context.putImageData(picture, 0, 0);
    state.frame = frame;
    ++state.renderedFrames;
    monitor.dataset.frame = String(frame);
    $('frame').value = String(frame);
    $('frame-number').textContent = `frame ${frame} of ${state.frames}`;
    if (!$('inside').hidden) {
      showInside();
    }
    if (state.firstFrameMs === null) {
      state.firstFrameMs = performance.now();
    }
  }

  function showInside() {
    const rows = state.api.planeRows();
    const bytes = bytesAt(state.api.planes(), 4 * rows * rowBytes);
    const planes = $('planes');
    if (planes.children.length !== 4) {
      planes.replaceChildren(
        ...planeNames.map((name) => {
          const figure = document.createElement('figure');
          const caption = document.createElement('figcaption');
          caption.textContent = name;
          const canvas = document.createElement('canvas');
          figure.append(caption, canvas);
          return figure;
        }),
      );
    }
    [...planes.querySelectorAll('canvas')].forEach((canvas, plane) => {
      canvas.width = screenWidth;
      canvas.height = rows;
      const image = canvas.getContext('2d').createImageData(screenWidth, rows);
      const [red, green, blue] = planeInk[plane];
      for (let i = 0; i < rows * rowBytes; ++i) {
        const byte = bytes[plane * rows * rowBytes + i];
        for (let bit = 0; bit < 8; ++bit) {
          const at = (i * 8 + bit) * 4;
          const on = (byte >> (7 - bit)) & 1;
          image.data[at] = on ? red : 0;
          image.data[at + 1] = on ? green : 0;
          image.data[at + 2] = on ? blue : 0;
          image.data[at + 3] = 255;
        }
      }
      canvas.getContext('2d').putImageData(image, 0, 0);
    });
    const colours = bytesAt(state.api.palette(), 16 * 3);
    const palette = $('palette');
    palette.replaceChildren();
    for (let code = 0; code < 16; ++code) {
      const hex = [...colours.subarray(code * 3, code * 3 + 3)].map((v) => v.toString(16).padStart(2, '0')).join('');
      const swatch = document.createElement('div');
      swatch.className = 'swatch';
      const sample = document.createElement('span');
      sample.style.background = `#${hex}`;
      swatch.append(sample, `${code}: #${hex}`);
      palette.append(swatch);
    }
  }

  // Playing.

  function play() {
    state.playing = true;
    state.nextDue = performance.now();
    $('play').textContent = 'Pause';
  }

  function pause() {
    state.playing = false;
    $('play').textContent = 'Play';
  }

  function step(by) {
    pause();
    show((state.frame + by + state.frames) % state.frames);
  }

  // One frame whenever the scene's rate says one is due; a machine slower than that plays slower
  // rather than skipping frames.
  function tick(now) {
    if (state.playing && state.frames > 0 && now >= state.nextDue) {
      show((state.frame + 1) % state.frames);
      state.nextDue = Math.max(state.nextDue + 1000 / state.rate, now - 250);
    }
    requestAnimationFrame(tick);
  }

  // The camera, turned and moved as in lumo3d view: arrows turn the scene, + and - (and the wheel)
  // bring it nearer and farther, W A S D move, Home puts the scene's camera back, a drag turns it.
  const cameraKeys = {
    ArrowLeft: 'turn_left', ArrowRight: 'turn_right', ArrowUp: 'turn_up', ArrowDown: 'turn_down',
    '+': 'nearer', '=': 'nearer', '-': 'farther', Home: 'reset',
    w: 'forward', a: 'left', s: 'backward', d: 'right',
  };

  function cameraChanged() {
    if (!state.playing) {
      show(state.frame);
    }
    setStatus(state.api.cameraMoved()
      ? 'The camera is moved (Home puts it back); the downloads are from the scene\'s camera, as render writes them.'
      : 'The scene\'s camera.');
  }

  function watchCamera() {
    const screen = $('screen');
    let dragging = false;
    const dotsPerPixel = () => screenWidth / monitor.getBoundingClientRect().width;
    screen.addEventListener('pointerdown', (event) => {
      dragging = true;
      screen.setPointerCapture(event.pointerId);
      screen.classList.add('dragging');
      screen.focus();
    });
    screen.addEventListener('pointermove', (event) => {
      if (!dragging) {
        return;
      }
      const dx = Math.round(event.movementX * dotsPerPixel());
      const dy = Math.round(event.movementY * dotsPerPixel());
      if ((dx !== 0 || dy !== 0) && state.api.drag(dx, dy)) {
        cameraChanged();
      }
    });
    const stop = () => {
      dragging = false;
      screen.classList.remove('dragging');
    };
    screen.addEventListener('pointerup', stop);
    screen.addEventListener('pointercancel', stop);
    screen.addEventListener('wheel', (event) => {
      event.preventDefault();
      if (state.api.orbit(event.deltaY < 0 ? 'nearer' : 'farther')) {
        cameraChanged();
      }
    }, { passive: false });
  }

  // #frame=N: frame N, still.
  function followAddress() {
    const match = /^#frame=(\d+)$/.exec(window.location.hash);
    if (!match) {
      return;
    }
    pause();
    show(Math.min(Number(match[1]), state.frames - 1));
  }

  // Downloads: the files `lumo3d render` writes for the same scene.

  function download(bytes, name, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function writePictures(frame, name, type) {
    const output = `${outputFolder}/${name}`;
    if (!state.api.writePictures(state.sceneFile, frame, output)) {
      setStatus(`Could not write ${name}: ${state.api.errorMessage()}`);
      return;
    }
    const bytes = state.module.FS.readFile(output);
    state.module.FS.unlink(output);
    download(bytes, name, type);
    setStatus(`${name}: ${bytes.length.toLocaleString('en')} bytes`);
  }

  function baseName() {
    return state.sceneFile.replace(/\.[^.]*$/, '');
  }

  function downloadGif() {
    setStatus(`Writing ${baseName()}.gif: ${state.frames} frames…`);
    // Let the status show before the module is busy for a while.
    requestAnimationFrame(() => setTimeout(() => writePictures(-1, `${baseName()}.gif`, 'image/gif'), 0));
  }

  // Dropped files join the scene's folder. An OBJ the scene does not name yet is put in it, as a
  // model on a node of its own, so that it shows at once.

  function objStanza(name) {
    const model = name.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_-]/g, '_');
    return `\n[models.${model}]\nobj = "${name}"\nscale = "fit"\nfit_size = 120\nshade = 0.5\n\n` +
      `[[node]]\nname = "${model}"\nposition = [0, 80, 60]\nmodels = ["${model}"]\nspin = [0, 4, 0]\n`;
  }

  async function dropFiles(files) {
    const taken = [];
    const refused = [];
    for (const file of files) {
      if (!droppable.test(file.name)) {
        refused.push(file.name);
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.toml$/i.test(file.name)) {
        state.sceneFile = file.name;
        addFile(file.name, bytes);
        source.value = new TextDecoder().decode(bytes);
      } else {
        addFile(file.name, bytes);
        if (/\.obj$/i.test(file.name) && !source.value.includes(`"${file.name}"`)) {
          source.value += objStanza(file.name);
        }
      }
      taken.push(file.name);
    }
    listFiles();
    if (taken.length > 0) {
      applyScene();
    }
    const parts = [];
    if (taken.length > 0) {
      parts.push(`Added ${taken.join(', ')} to the scene's folder.`);
    }
    if (refused.length > 0) {
      parts.push(`Not added (the scene's folder takes OBJ, MTL, PNG, JPEG and TOML files): ${refused.join(', ')}.`);
    }
    setStatus(parts.join(' '));
  }

  function watchDrops() {
    let depth = 0;
    const overlay = $('drop');
    window.addEventListener('dragenter', (event) => {
      event.preventDefault();
      ++depth;
      overlay.hidden = false;
    });
    window.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      overlay.hidden = depth === 0;
    });
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      overlay.hidden = true;
      dropFiles([...event.dataTransfer.files]);
    });
  }

  function watchControls() {
    $('play').addEventListener('click', () => (state.playing ? pause() : play()));
    $('step').addEventListener('click', () => step(1));
    $('step-back').addEventListener('click', () => step(-1));
    $('frame').addEventListener('input', (event) => {
      pause();
      show(Number(event.target.value));
    });
    $('download-png').addEventListener('click', () =>
      writePictures(state.frame, `${baseName()}-frame${state.frame}.png`, 'image/png'));
    $('download-gif').addEventListener('click', downloadGif);
    $('show-inside').addEventListener('change', (event) => {
      $('inside').hidden = !event.target.checked;
      if (event.target.checked) {
        showInside();
      }
    });
    source.addEventListener('input', sceneEdited);
    $('error').addEventListener('click', () => {
      const line = Number($('error').dataset.line);
      if (line > 0) {
        goToLine(line);
      }
    });
    source.addEventListener('scroll', () => {
      $('line-numbers').scrollTop = source.scrollTop;
    });
    source.addEventListener('keydown', (event) => {
      if (event.key === 'Tab') {
        event.preventDefault();
        source.setRangeText('    ', source.selectionStart, source.selectionEnd, 'end');
        sceneEdited();
      }
    });
    $('screen').addEventListener('keydown', (event) => {
      const keys = { ' ': () => (state.playing ? pause() : play()), ',': () => step(-1), '.': () => step(1) };
      const action = cameraKeys[event.key.length === 1 ? event.key.toLowerCase() : event.key];
      if (keys[event.key]) {
        event.preventDefault();
        keys[event.key]();
      } else if (action && state.api.orbit(action)) {
        event.preventDefault();
        cameraChanged();
      }
    });
    window.addEventListener('hashchange', followAddress);
    window.addEventListener('resize', fitScreen);
  }

  async function start() {
    fitScreen();
    const warnings = [];
    state.module = await createLumo3d({
      print: (text) => console.info(text),
      printErr: (text) => warnings.push(text),
    });
    state.api = bindApi(state.module);
    state.rate = state.api.frameRate();
    state.module.FS.mkdir(sceneFolder);
    state.module.FS.mkdir(outputFolder);
    state.module.FS.chdir(sceneFolder);
    await loadDemo();
    listFiles();
    watchControls();
    watchCamera();
    watchDrops();
    applyScene();
    if (/^#frame=/.test(window.location.hash)) {
      followAddress();
    } else {
      play();
    }
    requestAnimationFrame(tick);
    setStatus(`Ready: first frame ${Math.round(state.firstFrameMs)} ms after opening the page.`);
    document.body.dataset.status = 'ready';
  }

  // For the page's tests and for measuring: how long the first frame took, and the frames a
  // second the module renders and shows when nothing waits for the scene's rate.
  window.lumo3dPlayground = {
    state,
    measure(count) {
      pause();
      const begin = performance.now();
      for (let i = 0; i < count; ++i) {
        show((state.frame + 1) % state.frames);
      }
      return (count * 1000) / (performance.now() - begin);
    },
  };

  start().catch((error) => {
    document.body.dataset.status = 'failed';
    setStatus(`The playground could not start: ${error.message || error}`);
    console.error(error);
  });
})();
