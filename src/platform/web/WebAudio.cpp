// The JavaScript inside EM_JS and EM_ASM would be laid out as C++ and break, so this file keeps
// its own layout.
// clang-format off
#include "platform/web/WebAudio.h"

#include <emscripten/emscripten.h>

#include <vector>

#include "platform/log/Log.h"

namespace {

constexpr int kBlock = 2048;  // samples per callback: about 43 ms at 48 kHz
eng::web::WebAudioOutput* g_output = nullptr;
std::vector<float> g_samples(kBlock);

}  // namespace

// A mono processing node that asks the mixer for each block; the context is resumed by the
// first press on the page (a browser starts it suspended). Gives the context's rate, 0 if none.
EM_JS(int, duel_web_audio_open, (float* samples, int block), {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return 0;
    var ctx;
    try { ctx = new Ctx(); } catch (e) { return 0; }
    var node = ctx.createScriptProcessor(block, 0, 1);
    node.onaudioprocess = function(ev) {
        var out = ev.outputBuffer.getChannelData(0);
        Module._duel_web_audio_fill(out.length);
        out.set(HEAPF32.subarray(samples >> 2, (samples >> 2) + out.length));
    };
    node.connect(ctx.destination);
    var audio = {ctx: ctx, node: node, suspended: false};
    // Not while the game holds still (SetSuspended): the tap that ends the pause is seen here
    // before the game knows, and the game resumes the sound itself then.
    var resume = function() {
        if (!audio.suspended && ctx.state !== 'running') ctx.resume();
    };
    ['touchend', 'mousedown', 'keydown'].forEach(function(type) {
        document.addEventListener(type, resume, {capture: true, passive: true});
    });
    Module.duelAudio = audio;
    return ctx.sampleRate | 0;
});

// The context itself stops while the game is paused (no callbacks, no mixing), and runs again
// after; a context the browser still holds for a first touch stays as it is.
EM_JS(void, duel_web_audio_suspend, (int suspended), {
    var a = Module.duelAudio;
    if (!a) return;
    a.suspended = !!suspended;
    if (suspended) {
        if (a.ctx.state === 'running') a.ctx.suspend();
    } else if (a.ctx.state === 'suspended' && (!navigator.userActivation || navigator.userActivation.hasBeenActive)) {
        a.ctx.resume();
    }
});

EM_JS(void, duel_web_audio_close, (), {
    if (!Module.duelAudio) return;
    Module.duelAudio.node.disconnect();
    Module.duelAudio.ctx.close();
    Module.duelAudio = null;
});

extern "C" EMSCRIPTEN_KEEPALIVE void duel_web_audio_fill(int frames) {
    if (frames > kBlock) frames = kBlock;
    if (g_output == nullptr) {
        std::fill(g_samples.begin(), g_samples.begin() + frames, 0.f);
        return;
    }
    g_output->Fill(frames);
}

namespace eng::web {

WebAudioOutput::~WebAudioOutput() { Close(); }

bool WebAudioOutput::Open() {
    if (mixer_) return true;
    const int rate = duel_web_audio_open(g_samples.data(), kBlock);
    if (rate <= 0) {
        Log::Warning("No audio: this browser has no Web Audio");
        return false;
    }
    mixer_ = std::make_unique<Mixer>(rate);
    g_output = this;
    return true;
}

void WebAudioOutput::Close() {
    if (!mixer_) return;
    duel_web_audio_close();
    if (g_output == this) g_output = nullptr;
    mixer_.reset();
}

void WebAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume) {
    if (mixer_) mixer_->Add(std::move(clip), volume);
}

void WebAudioOutput::SetSuspended(bool suspended) {
    if (mixer_) duel_web_audio_suspend(suspended ? 1 : 0);
}

void WebAudioOutput::StopAll() {
    if (mixer_) mixer_->Clear();
}

void WebAudioOutput::Fill(int frames) {
    if (mixer_) {
        mixer_->Mix(g_samples.data(), frames);
    } else {
        std::fill(g_samples.begin(), g_samples.begin() + frames, 0.f);
    }
}

}  // namespace eng::web
// clang-format on
