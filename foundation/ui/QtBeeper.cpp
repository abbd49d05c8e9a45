#include "foundation/ui/QtBeeper.h"

#include <dlfcn.h>

#include <QApplication>

#include "foundation/WindowMessenger.h"

// The few ALSA calls a tone needs, taken from the library at run time so that the program runs
// (with the bell) on machines without it.
struct QtBeeper::Alsa {
    using Open = int (*)(void** pcm, const char* name, int stream, int mode);
    using SetParams = int (*)(void* pcm, int format, int access, unsigned channels, unsigned rate,
                              int softResample, unsigned latencyUs);
    using WriteI = long (*)(void* pcm, const void* buffer, unsigned long frames);
    using Drain = int (*)(void* pcm);
    using Close = int (*)(void* pcm);
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetErrorHandler = int (*)(ErrorHandler);

    static constexpr int kPlayback = 0;       // SND_PCM_STREAM_PLAYBACK
    static constexpr int kS16Le = 2;          // SND_PCM_FORMAT_S16_LE
    static constexpr int kRwInterleaved = 3;  // SND_PCM_ACCESS_RW_INTERLEAVED
    static constexpr unsigned kLatencyUs = 50000;

    void* library = nullptr;
    Open open = nullptr;
    SetParams setParams = nullptr;
    WriteI writei = nullptr;
    Drain drain = nullptr;
    Close close = nullptr;

    static void quiet(const char*, int, const char*, int, const char*, ...) {}

    bool load() {
        library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return false;
        }
        open = reinterpret_cast<Open>(dlsym(library, "snd_pcm_open"));
        setParams = reinterpret_cast<SetParams>(dlsym(library, "snd_pcm_set_params"));
        writei = reinterpret_cast<WriteI>(dlsym(library, "snd_pcm_writei"));
        drain = reinterpret_cast<Drain>(dlsym(library, "snd_pcm_drain"));
        close = reinterpret_cast<Close>(dlsym(library, "snd_pcm_close"));
        // The library reports a missing device on stderr; the bell answers for it instead.
        if (auto setHandler =
                reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
            setHandler(&Alsa::quiet);
        }
        return open && setParams && writei && drain && close;
    }

    ~Alsa() {
        if (library == nullptr) {
            return;
        }
        // The library keeps its parsed configuration globally; give it back before unloading.
        using FreeConfig = int (*)();
        if (auto freeConfig =
                reinterpret_cast<FreeConfig>(dlsym(library, "snd_config_update_free_global"))) {
            freeConfig();
        }
        dlclose(library);
    }
};

QtBeeper::QtBeeper() = default;

QtBeeper::~QtBeeper() {
    if (m_pcm != nullptr) {
        m_alsa->close(m_pcm);
    }
    delete m_alsa;
}

std::vector<int16_t> QtBeeper::toneSamples(int hz, int ms, int rate) {
    if (hz <= 0 || ms <= 0 || rate <= 0) {
        return {};
    }
    const int64_t count = static_cast<int64_t>(rate) * ms / 1000;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    constexpr int16_t kLevel = 8000;
    for (int64_t i = 0; i < count; ++i) {
        // Phase in half periods: even half periods high, odd ones low.
        const int64_t half = (i * 2 * hz) / rate;
        samples[static_cast<size_t>(i)] = (half % 2 == 0) ? kLevel : static_cast<int16_t>(-kLevel);
    }
    return samples;
}

bool QtBeeper::playOnDevice(const std::vector<int16_t>& samples) {
    if (m_deviceFailed) {
        return false;
    }
    if (m_alsa == nullptr) {
        m_alsa = new Alsa;
        if (!m_alsa->load()) {
            m_deviceFailed = true;
            return false;
        }
    }
    // The device stays open between tones: tag reports may beep many times a second.
    if (m_pcm == nullptr) {
        void* pcm = nullptr;
        if (m_alsa->open(&pcm, "default", Alsa::kPlayback, 0) < 0 || pcm == nullptr) {
            m_deviceFailed = true;  // no device: the bell from now on
            return false;
        }
        if (m_alsa->setParams(pcm, Alsa::kS16Le, Alsa::kRwInterleaved, 1, kSampleRate, 1,
                              Alsa::kLatencyUs) < 0) {
            m_alsa->close(pcm);
            m_deviceFailed = true;
            return false;
        }
        m_pcm = pcm;
    }
    const bool ok = m_alsa->writei(m_pcm, samples.data(), samples.size()) >= 0;
    m_alsa->drain(m_pcm);
    if (!ok) {
        // A broken stream is opened afresh for the next tone.
        m_alsa->close(m_pcm);
        m_pcm = nullptr;
    }
    return ok;
}

void QtBeeper::beep(int hz, int ms) {
    const std::vector<int16_t> samples = toneSamples(hz, ms, kSampleRate);
    if (samples.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (playOnDevice(samples)) {
        m_lastOutput.store(Output::SoundDevice);
        return;
    }
    m_lastOutput.store(Output::Bell);
    // The bell belongs to the display connection, which lives on the window thread.
    WindowMessenger::post([] { QApplication::beep(); });
}
