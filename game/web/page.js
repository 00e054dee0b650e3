// The page around the game: loading bar, storage, the address bar's script and save store,
// touch-first browser rules (sound and fullscreen after a tap), hidden tabs, tilt and links.
(function () {
  var params = new URLSearchParams(location.search);
  var script = params.get('script') || '';
  var data = params.get('data') || 'default';
  var firstFailure = null;
  var scriptPrefix = script ? '/game/' + script + ':' : null;

  Module.vornLog = [];
  Module.print = function (text) {
    console.log(text);
  };
  Module.printErr = function (text) {
    // A script's first failure is the line the title reports.
    if (scriptPrefix && firstFailure === null && text.indexOf(scriptPrefix) === 0) firstFailure = text.slice(6);
    console.error(text);
  };

  Module.setStatus = function (text) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    var fill = document.getElementById('fill');
    if (m && fill) fill.style.width = Math.round((100 * +m[1]) / +m[2]) + '%';
    var status = document.getElementById('status');
    if (status && text) status.textContent = m ? 'Loading…' : text;
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.VORN_FONT = '/game/font.ttf';
  });

  // --- storage: the save database lives on IndexedDB through IDBFS --------------------
  var syncing = false;
  var again = false;
  var afterSync = [];
  Module.vornStorage = true;
  Module.vornSync = function (done) {
    if (done) afterSync.push(done);
    if (!Module.vornStorage) {
      while (afterSync.length) afterSync.shift()();
      return;
    }
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('storage: could not save progress in this browser (' + err + ')');
      if (again) {
        again = false;
        Module.vornSync();
        return;
      }
      while (afterSync.length) afterSync.shift()();
    });
  };

  function start(storageOk) {
    Module.vornStorage = storageOk;
    var loading = document.getElementById('loading');
    if (loading) loading.style.display = 'none';
    var c = Module.canvas;
    var w = Math.max(160, Math.round(c.clientWidth || innerWidth));
    var h = Math.max(120, Math.round(c.clientHeight || innerHeight));
    var phone = !!(window.matchMedia && matchMedia('(pointer: coarse)').matches);
    try {
      Module.ccall('vorn_web_start', 'number', ['number', 'string', 'string', 'number', 'number', 'number'],
                   [storageOk ? 1 : 0, script, data, w, h, phone ? 1 : 0]);
    } catch (e) {
      // The game's frame loop takes over by unwinding the start call.
      if (e !== 'unwind') throw e;
    }
  }

  Module.vornBoot = function () {
    FS.mkdir('/save');
    FS.mkdir('/memory');
    var refused = function (why) {
      console.error('storage: refused by the browser (' + why + '); progress will not be saved in this browser');
      // Never from inside main: the game's frame loop must start from an empty stack.
      setTimeout(function () { start(false); }, 0);
    };
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) return refused('no IndexedDB');
      FS.mount(IDBFS, {}, '/save');
      FS.syncfs(true, function (err) {
        if (err) return refused(err && err.message ? err.message : err);
        start(true);
      });
    } catch (e) {
      refused(e && e.message ? e.message : e);
    }
  };

  Module.vornScriptDone = function (rc) {
    Module.vornSync(function () {
      var line = rc === 0 ? 'PASS' : 'FAIL: ' + (firstFailure || 'the script stopped (exit code ' + rc + ')');
      document.title = line;
      console.log(line);
    });
  };

  // --- first frame, frame times ----------------------------------------------------------
  Module.vornFrames = 0;
  Module.vornFrameMs = [];
  var frameStart = 0;
  Module.preMainLoop = function () {
    frameStart = performance.now();
  };
  Module.postMainLoop = function () {
    var now = performance.now();
    if (Module.vornFrames++ === 0) Module.vornFirstFrameMs = now;
    if (Module.vornRecordFrames) Module.vornFrameMs.push(now - frameStart);
  };

  // --- the browser's rules: sound and fullscreen only after a gesture ---------------------
  var unlocked = false;
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  function firstGesture(e) {
    if (unlocked) return;
    unlocked = true;
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume();
    var touch = e.pointerType === 'touch' || e.type === 'touchend';
    var el = document.documentElement;
    if (touch && !document.fullscreenElement && el.requestFullscreen) {
      // A moment later, so the tap itself reaches the game at the size it was aimed at; the
      // gesture still counts for the next few seconds.
      setTimeout(function () {
        el.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
      }, 600);
    }
    askOrientation();
  }
  // For a finger the browser grants the gesture when it lifts, not when it lands.
  ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function (t) {
    addEventListener(t, firstGesture, { capture: true, passive: true });
  });

  // Hidden tab or leaving fullscreen: pause the drive (the pause panel, as Escape) and mute.
  function pause() {
    if (typeof Module._vorn_web_pause === 'function') Module._vorn_web_pause();
  }
  document.addEventListener('visibilitychange', function () {
    var ctx = audioContext();
    if (document.hidden) {
      pause();
      // What the sound was while hidden, for the page's tests.
      if (ctx) ctx.suspend().then(function () { Module.vornHiddenAudio = ctx.state; });
    } else if (ctx && unlocked) {
      ctx.resume();
    }
  });
  var wasFullscreen = false;
  document.addEventListener('fullscreenchange', function () {
    if (wasFullscreen && !document.fullscreenElement) pause();
    wasFullscreen = !!document.fullscreenElement;
  });

  // --- tilt: the phone's orientation steers; landscape turns the axes ---------------------
  var asked = false;
  Module.vornTilt = false;
  function onOrientation(e) {
    if (e.beta === null || e.gamma === null) return;
    var angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    var t = angle === 90 ? e.beta : angle === -90 || angle === 270 ? -e.beta : e.gamma;
    Module.vornTilt = true;
    if (typeof Module._vorn_web_tilt === 'function') Module._vorn_web_tilt(Math.max(-1, Math.min(1, t / 30)));
  }
  function askOrientation() {
    if (asked || typeof DeviceOrientationEvent === 'undefined') return;
    asked = true;
    if (typeof DeviceOrientationEvent.requestPermission === 'function') {
      DeviceOrientationEvent.requestPermission().then(function (state) {
        if (state === 'granted') addEventListener('deviceorientation', onOrientation);
      }).catch(function () {});
    } else {
      addEventListener('deviceorientation', onOrientation);
    }
  }
  if (typeof DeviceOrientationEvent !== 'undefined' && typeof DeviceOrientationEvent.requestPermission !== 'function') {
    addEventListener('deviceorientation', onOrientation);
    asked = true;
  }

  // --- links: share sheet where there is one, else the clipboard --------------------------
  Module.vornShare = function (text) {
    if (navigator.share) {
      navigator.share({ text: text }).catch(function () {});
      return 1;
    }
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).catch(function () {});
      return 2;
    }
    return 0;
  };
})();
