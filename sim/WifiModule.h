// The emulated WiFi module of the W models, reached through the reader's pass-through channel.
// It speaks the text command set of docs/protocol.md ("WiFi module commands"). No Qt.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace orvel::sim {

// One network the module's scan finds.
struct WifiNetwork {
    std::string mac;
    bool adHoc = false;
    int channel = 1;
    uint8_t security = 0;   // 0 OPEN .. 6 WPA2-PSK(CCMP/AES), as the module's own setting
    uint8_t keyFormat = 0;  // 0 HEX, 1 ASCII
    std::string key;        // what joining takes; empty for OPEN
    std::string ssid;
    int signal = 50;  // magnitude of the strength in dBm
};

struct WifiSettings {
    uint8_t dhcp = 0;  // 0 = obtain the address automatically, 1 = static
    std::string ip = "192.168.1.200";
    std::string mask = "255.255.255.0";
    std::string gateway = "192.168.1.1";
    std::string dns = "192.168.1.1";
    std::string ssid = "Orvel";
    uint8_t security = 0;
    uint8_t keyFormat = 1;
    uint8_t keyIndex = 1;
    std::string key;
    std::string mac;
    uint8_t protocol = 0;      // 0 TCP, 1 UDP
    uint8_t clientServer = 0;  // 0 client, 1 server
    std::string serverAddress = "192.168.1.10";
    uint16_t port = 7089;
    uint8_t workMode = 0;  // 0 = automatic
};

inline constexpr int kDefaultWifiNetworks = 5;
inline constexpr int kMaxWifiNetworks = 50;
inline constexpr size_t kMaxWifiLine = 256;

class WifiModule {
public:
    WifiModule(uint32_t seed, int networks = kDefaultWifiNetworks);

    // Bytes from the host; returns the module's answer (possibly nothing). Thread-safe.
    std::vector<uint8_t> feed(std::span<const uint8_t> bytes);

    bool commandMode() const;
    WifiSettings settings() const;
    std::vector<WifiNetwork> networks() const;
    // The command names received in command mode, in order ("+++", "SSID?", "KEY=", ...):
    // never their arguments.
    std::vector<std::string> commandsReceived() const;
    // Fault injection: the next command of this name ("KEY=", "SCAN?", ...) answers +ERR=3 and
    // changes nothing.
    void failNextCommand(const std::string& name);
    // Fault injection: while set, the module answers nothing at all.
    void setSilent(bool silent);

    // The scan list: five fixed networks, then generated ones from the seed.
    static std::vector<WifiNetwork> makeNetworks(uint32_t seed, int count);

private:
    std::string command(const std::string& line);
    std::string joinedTexts() const;

    mutable std::mutex m_mutex;
    WifiSettings m_settings;
    std::vector<WifiNetwork> m_networks;
    bool m_commandMode = false;
    bool m_silent = false;
    std::string m_input;      // command mode: the line so far
    std::string m_dataTail;   // data mode: the last bytes, to find the escape across chunks
    bool m_overlong = false;  // the current line passed kMaxWifiLine and is being skipped
    std::vector<std::string> m_received;
    std::vector<std::string> m_failNext;
};

}  // namespace orvel::sim
