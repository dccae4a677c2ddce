// The page around the game: the loading cover and its bar, the module's download (compiled
// while it streams in), a clear message where the browser cannot run the game, and the
// service worker once the game is up.
'use strict';
(function () {
  // What the page's policy (sent by its server) blocked, said where a developer looks.
  document.addEventListener('securitypolicyviolation', function (e) {
    console.error('Page: the page\'s policy blocked ' + (e.blockedURI || 'inline code') + ' (' + e.violatedDirective + ')');
  });
  var cover = document.getElementById('cover');
  var status = document.getElementById('status');
  var fill = document.getElementById('fill');
  function fail(text) {
    cover.className = 'failed';
    status.textContent = text;
    console.error('Page: ' + text);
  }
  // No pinch, no double-tap zoom, no scrolling of the page behind the game, no long-press menu.
  ['gesturestart', 'dblclick', 'contextmenu'].forEach(function (t) {
    document.addEventListener(t, function (e) { e.preventDefault(); }, {passive: false});
  });
  document.addEventListener('touchmove', function (e) { e.preventDefault(); }, {passive: false});

  var probe = document.createElement('canvas').getContext('webgl2');
  if (!probe) {
    fail('This browser cannot draw the game: it has no WebGL2. An up-to-date browser has it.');
    return;
  }
  probe.getExtension('WEBGL_lose_context') && probe.getExtension('WEBGL_lose_context').loseContext();

  // Registered once the game is up: its first install downloads every file again, which on a
  // slow connection would share the line with the game's own first download.
  var registered = false;
  function keepOffline() {
    if (registered || !('serviceWorker' in navigator) || !window.isSecureContext) return;
    registered = true;
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('Page: no offline copy: ' + e); });
  }

  // The module's download starts at once, beside the script's, and is compiled as its bytes
  // arrive; the bar follows the bytes (the build writes the module's size into the page, as a
  // compressed answer's length is not the module's).
  var meta = document.querySelector('meta[name="duel-wasm-bytes"]');
  var wasmBytes = meta ? parseInt(meta.content, 10) || 0 : 0;
  var compiled = fetch('duel.wasm').then(function (response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    var total = wasmBytes || (response.headers.get('Content-Encoding') ? 0 : +response.headers.get('Content-Length') || 0);
    var got = 0;
    var reader = response.body.getReader();
    var counted = new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (r) {
          if (r.done) {
            controller.close();
            status.textContent = 'Starting...';
            return;
          }
          got += r.value.length;
          if (total) fill.style.width = Math.min(100, 100 * got / total) + '%';
          controller.enqueue(r.value);
        });
      }
    });
    var wasm = new Response(counted, {headers: {'Content-Type': 'application/wasm'}});
    if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(wasm);
    return wasm.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
  });
  compiled.catch(function () {});  // reported by instantiateWasm below

  // The remote configuration: remote_config.json beside the page stands for the ad service's
  // answer (pacing, the rating prompt's store address). Without one, or offline, the game uses
  // the last answer it kept.
  var remoteConfig = fetch('remote_config.json', {cache: 'no-store'}).then(function (r) {
    return r.ok ? r.text() : null;
  }).catch(function () { return null; });

  window.Module = {
    duelRemoteConfig: remoteConfig,
    canvas: document.getElementById('canvas'),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    duelFail: fail,
    duelFirstFrame: function () {
      cover.className = 'gone';
      window.duelFirstFrameMs = performance.now();  // since the page was asked for
      console.log('Page: first frame after ' + Math.round(window.duelFirstFrameMs) + ' ms');
      keepOffline();
    },
    // ?bot=1: the bot's progress over the game's place.
    duelBotProgress: function (text, finished) {
      cover.className = 'bot';
      status.textContent = text;
      if (finished) keepOffline();
    },
    instantiateWasm: function (imports, done) {
      compiled.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) { done(instance, module); });
      }).catch(function (e) {
        fail('The game could not load (' + e.message + '). Check the connection and reload.');
      });
      return {};
    },
    onAbort: function (what) { fail('The game stopped: ' + what); }
  };
  var script = document.createElement('script');
  script.src = 'duel.js';
  script.onerror = function () { fail('The game could not load. Check the connection and reload.'); };
  document.body.appendChild(script);
})();
