// The demo mode: an emulated reader started inside the program on loopback with ephemeral TCP
// and UDP ports, and the main window prepared to connect to it.
#pragma once

#include <memory>
#include <string>

class COrvelDlg;

namespace orvel::sim {
class Emulator;
}

class DemoMode {
public:
    DemoMode();
    ~DemoMode();  // stops the emulator

    // Starts the emulator on 127.0.0.1; false (with the reason kept) when it cannot serve.
    bool start();
    // Selects TCP with the emulator's address and ports and logs how to connect; after a failed
    // start it logs the reason instead.
    void prepare(COrvelDlg& window) const;

    orvel::sim::Emulator* emulator() const { return m_emulator.get(); }
    const std::string& error() const { return m_error; }

    static constexpr const char* kHost = "127.0.0.1";

private:
    std::unique_ptr<orvel::sim::Emulator> m_emulator;
    std::string m_error;
};
