/*
 * Emulates a WiFi module as a state machine fed byte by byte. feed() starts in data mode and
 * watches for the escape; in command mode it gathers characters into a line and hands each
 * finished line to command(), which reads or changes m_settings and returns the answer text. Link
 * state is not stored: joinedTexts() works it out from the settings and the scan list at each
 * query. KEY= is checked against the security type in force, so SEC= has to come before it.
 * command() and joinedTexts() take no lock and rely on feed() holding m_mutex.
 */
#include "sim/WifiModule.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace orvel::sim {

namespace {

constexpr char kEscape[] = "+++";

// The last piece keeps any further separators, so the arguments "1,1,a,b" split into three give
// the key "a,b" whole. Empty text gives one empty piece, so callers can count on at least one.
std::vector<std::string> split(const std::string& text, char separator, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            break;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool number(const std::string& text, long low, long high, long& value) {
    // The six-character cap comes before std::stol, which would throw on a number too large for
    // long. Signs and blanks are refused, leading zeros are not: "007" gives 7.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // value is written even when the range test then fails, so it counts only when the result is
    // true.
    value = std::stol(text);
    return value >= low && value <= high;
}

bool ipv4(const std::string& text) {
    in_addr addr{};
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

bool printable(const std::string& text) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
    // otherwise be negative and fail.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

bool hexDigits(const std::string& text) {
    // Empty text passes; the length is left to keyFits().
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The key lengths a security type takes: WEP and WPA rules by key format.
bool keyFits(uint8_t security, uint8_t format, size_t length) {
    switch (security) {
        case 0:
            return true;
        // Ten hex digits or five characters both stand for 5 key bytes; in the next case 26 or 13
        // stand for 13.
        case 1:
            return length == (format == 0 ? 10u : 5u);
        case 2:
            return length == (format == 0 ? 26u : 13u);
        default:
            return format == 0 ? length == 64 : length >= 8 && length <= 63;
    }
}

std::string macText(const uint8_t (&bytes)[6]) {
    // Six digit pairs, five colons and the terminating zero make 18.
    char out[18];
    std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return out;
}

const std::string kOk = "+OK";
const std::string kUnknown = "+ERR=1";
const std::string kBadArgument = "+ERR=2";
const std::string kRefused = "+ERR=3";
const std::string kTooLong = "+ERR=4";

}  // namespace

// The same seed and count give the same list. Each generated network takes seven draws from gen in
// a fixed order, so adding, removing or moving a draw changes the networks that tests see for a
// given seed.
std::vector<WifiNetwork> WifiModule::makeNetworks(uint32_t seed, int count) {
    std::vector<WifiNetwork> fixed = {
        {"00:11:22:33:44:55", false, 6, 6, 1, "orvel-office", "Office", 45},
        {"00:11:22:33:44:66", false, 11, 3, 1, "warehouse2026", "Warehouse", 62},
        {"00:11:22:33:44:77", false, 1, 0, 0, "", "Guest", 70},
        {"00:11:22:33:44:88", false, 3, 1, 1, "12345", "Lab-WEP", 80},
        {"02:11:22:33:44:99", true, 9, 0, 0, "", "AdHoc-Test", 85},
    };
    count = std::clamp(count, 0, kMaxWifiNetworks);
    std::vector<WifiNetwork> out;
    for (int i = 0; i < count && i < static_cast<int>(fixed.size()); ++i) {
        out.push_back(fixed[static_cast<size_t>(i)]);
    }
    std::mt19937 gen(seed);
    for (int i = static_cast<int>(out.size()); i < count; ++i) {
        WifiNetwork n;
        // The index as last byte keeps the generated addresses of one list distinct, whatever the
        // three random bytes are. 0x02 marks an address as locally administered.
        uint8_t mac[6] = {0x02, 0x00, 0, 0, 0, static_cast<uint8_t>(i)};
        for (int k = 2; k < 5; ++k) {
            mac[k] = static_cast<uint8_t>(gen());
        }
        n.mac = macText(mac);
        n.adHoc = gen() % 5 == 0;
        n.channel = static_cast<int>(1 + gen() % 13);
        n.security = static_cast<uint8_t>(gen() % 7);
        n.keyFormat = 1;
        // Each key is ASCII with a length keyFits() takes for its type (5, 13 or 8 characters), so
        // KEY= can set it and joining can succeed.
        n.key = n.security == 0   ? ""
                : n.security == 1 ? "abcde"
                : n.security == 2 ? "abcdefghijklm"
                                  : "password";
        char ssid[16];
        // Numbering goes on from the fixed entries: index 5 becomes "Net-06".
        std::snprintf(ssid, sizeof ssid, "Net-%02d", i + 1);
        n.ssid = ssid;
        n.signal = static_cast<int>(30 + gen() % 60);
        out.push_back(n);
    }
    return out;
}

WifiModule::WifiModule(uint32_t seed, int networks) : m_networks(makeNetworks(seed, networks)) {
    // The low 24 bits of the seed form the last three bytes: seed 1 gives 02:4F:52:00:00:01. Seeds
    // that differ only in their top byte share an address.
    const uint8_t mac[6] = {0x02,
                            0x4F,
                            0x52,
                            static_cast<uint8_t>(seed >> 16),
                            static_cast<uint8_t>(seed >> 8),
                            static_cast<uint8_t>(seed)};
    m_settings.mac = macText(mac);
}

std::vector<uint8_t> WifiModule::feed(std::span<const uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    // Returning before any state changes means a line half received earlier stays in m_input and
    // goes on once the module answers again.
    if (m_silent) {
        return {};
    }
    std::string answer;
    for (const uint8_t byte : bytes) {
        const char c = static_cast<char>(byte);
        if (!m_commandMode) {
            // Data mode: bytes go to the network; only the escape switches to command mode.
            m_dataTail.push_back(c);
            // Keeping the last three bytes finds an escape split over calls, such as "+" and then
            // "++". It takes effect at the third plus, with no line end needed.
            if (m_dataTail.size() > 3) {
                m_dataTail.erase(0, m_dataTail.size() - 3);
            }
            if (m_dataTail == kEscape) {
                m_dataTail.clear();
                m_commandMode = true;
                m_input.clear();
                m_overlong = false;
                m_received.push_back(kEscape);
                answer += kOk + "\r\n";
            }
            continue;
        }
        // Either character ends a line. For "\r\n" the second one finds m_input empty and adds no
        // answer.
        if (c == '\r' || c == '\n') {
            // The error waits for the line end, so an overlong line gets one answer however long
            // it runs.
            if (m_overlong) {
                m_overlong = false;
                answer += kTooLong + "\r\n";
            } else if (!m_input.empty()) {
                answer += command(m_input) + "\r\n";
            }
            m_input.clear();
            continue;
        }
        if (m_overlong) {
            continue;
        }
        m_input.push_back(c);
        // This matches only at the start of a line, since m_input must equal the escape: three
        // pluses inside a key stay part of the key.
        if (m_input == kEscape) {
            m_input.clear();
            m_received.push_back(kEscape);
            answer += kOk + "\r\n";  // already in command mode
        } else if (m_input.size() > kMaxWifiLine) {
            m_input.clear();
            m_overlong = true;
        }
    }
    return std::vector<uint8_t>(answer.begin(), answer.end());
}

std::string WifiModule::command(const std::string& line) {
    // The first mark splits the line and stays with the name: "SSID=a=b" becomes "SSID=" and
    // "a=b". Without a mark the whole line is the name.
    const size_t mark = line.find_first_of("?=");
    const std::string name = mark == std::string::npos ? line : line.substr(0, mark + 1);
    const std::string args = mark == std::string::npos ? "" : line.substr(mark + 1);
    // Recorded before any check, so refused and unknown commands appear in the list too.
    m_received.push_back(name);
    const auto failing = std::find(m_failNext.begin(), m_failNext.end(), name);
    if (failing != m_failNext.end()) {
        // One entry is used up per command, so queuing a name twice refuses two commands. Other
        // names keep waiting. The escape is handled in feed() and never gets here.
        m_failNext.erase(failing);
        return kRefused;
    }
    WifiSettings& s = m_settings;
    const bool query = !name.empty() && name.back() == '?';
    // This comes before the names are compared, so an unknown query with arguments answers +ERR=2,
    // not +ERR=1.
    if (query && !args.empty()) {
        return kBadArgument;
    }
    if (name == "NET?") {
        return kOk + "=" + std::to_string(s.dhcp) + "," + s.ip + "," + s.mask + "," + s.gateway +
               "," + s.dns;
    }
    if (name == "NET=") {
        const auto p = split(args, ',', 5);
        long flag = 0;
        // All five fields are checked before the first is stored, so a refused command leaves the
        // settings whole. A surplus comma lands in the fifth piece and fails ipv4().
        if (p.size() != 5 || !number(p[0], 0, 1, flag) || !ipv4(p[1]) || !ipv4(p[2]) ||
            !ipv4(p[3]) || !ipv4(p[4])) {
            return kBadArgument;
        }
        s.dhcp = static_cast<uint8_t>(flag);
        s.ip = p[1];
        s.mask = p[2];
        s.gateway = p[3];
        s.dns = p[4];
        return kOk;
    }
    if (name == "SSID?") {
        return kOk + "=" + s.ssid;
    }
    if (name == "SSID=") {
        // Commas and semicolons separate fields and records in the LINK? and SCAN? answers, so a
        // name may not hold them. 32 bytes is the WiFi limit for an SSID.
        if (args.empty() || args.size() > 32 || !printable(args) ||
            args.find_first_of(",;") != std::string::npos) {
            return kBadArgument;
        }
        s.ssid = args;
        return kOk;
    }
    if (name == "SEC?") {
        return kOk + "=" + std::to_string(s.security);
    }
    if (name == "SEC=") {
        long type = 0;
        if (!number(args, 0, 6, type)) {
            return kBadArgument;
        }
        // The stored key stays as it is; its length is compared with the type only when KEY=
        // arrives.
        s.security = static_cast<uint8_t>(type);
        return kOk;
    }
    if (name == "KEY?") {
        return kOk + "=" + std::to_string(s.keyFormat) + "," + std::to_string(s.keyIndex) + "," +
               s.key;
    }
    if (name == "KEY=") {
        const auto p = split(args, ',', 3);
        long format = 0;
        long index = 0;
        // For type 0 keyFits() takes any length, so the limit of 64 and the character tests are
        // what still apply there; an empty key passes.
        if (p.size() != 3 || !number(p[0], 0, 1, format) || !number(p[1], 0, 4, index) ||
            p[2].size() > 64 || !printable(p[2]) || (format == 0 && !hexDigits(p[2])) ||
            !keyFits(s.security, static_cast<uint8_t>(format), p[2].size())) {
            return kBadArgument;
        }
        s.keyFormat = static_cast<uint8_t>(format);
        s.keyIndex = static_cast<uint8_t>(index);
        s.key = p[2];
        return kOk;
    }
    if (name == "MAC?") {
        return kOk + "=" + s.mac;
    }
    if (name == "SOCK?") {
        return kOk + "=" + std::to_string(s.protocol) + "," + std::to_string(s.clientServer) + "," +
               std::to_string(s.port) + "," + s.serverAddress;
    }
    if (name == "SOCK=") {
        const auto p = split(args, ',', 4);
        long protocol = 0;
        long mode = 0;
        long port = 0;
        // The address is any printable text of 1 to 64 bytes, so a host name is accepted as well
        // as an IP address.
        if (p.size() != 4 || !number(p[0], 0, 1, protocol) || !number(p[1], 0, 1, mode) ||
            !number(p[2], 0, 65535, port) || p[3].empty() || p[3].size() > 64 || !printable(p[3])) {
            return kBadArgument;
        }
        s.protocol = static_cast<uint8_t>(protocol);
        s.clientServer = static_cast<uint8_t>(mode);
        s.port = static_cast<uint16_t>(port);
        s.serverAddress = p[3];
        return kOk;
    }
    if (name == "MODE?") {
        return kOk + "=" + std::to_string(s.workMode);
    }
    if (name == "LINK?") {
        return kOk + "=" + joinedTexts();
    }
    if (name == "SCAN?") {
        std::string list;
        for (const auto& n : m_networks) {
            // Security is reduced to open or not, so the host does not learn the exact type here.
            // Every record ends in a semicolon, the last included; an empty list answers "+OK=".
            list += n.mac + "," + (n.adHoc ? "1" : "0") + "," + std::to_string(n.channel) + "," +
                    (n.security == 0 ? "0" : "1") + "," + n.ssid + "," + std::to_string(n.signal) +
                    ";";
        }
        return kOk + "=" + list;
    }
    if (name == "RESET" && args.empty()) {
        // The module restarts in data mode; its settings stay.
        m_commandMode = false;
        m_dataTail.clear();
        return kOk;
    }
    return kUnknown;
}

// "1,SSID,access point MAC,IP address,-NNdBm" once joined, "0" otherwise. Joining takes a
// network of the scan with this SSID, the same security type and, unless open, the same key.
std::string WifiModule::joinedTexts() const {
    const WifiSettings& s = m_settings;
    for (const auto& n : m_networks) {
        if (n.ssid != s.ssid || n.security != s.security) {
            continue;
        }
        // Keys compare as text together with their format, so the hex spelling of an ASCII key
        // does not join.
        if (n.security != 0 && (n.key != s.key || n.keyFormat != s.keyFormat)) {
            continue;
        }
        // The automatic address comes from the channel: joining "Office" on channel 6 gives
        // 192.168.1.106. A static setting is reported as stored.
        const std::string ip = s.dhcp == 0 ? "192.168.1." + std::to_string(100 + n.channel) : s.ip;
        return "1," + n.ssid + "," + n.mac + "," + ip + ",-" + std::to_string(n.signal) + "dBm";
    }
    return "0";
}

bool WifiModule::commandMode() const {
    std::lock_guard lock(m_mutex);
    return m_commandMode;
}

WifiSettings WifiModule::settings() const {
    // The copy is made under the lock, so the caller can keep it while feed() goes on changing the
    // settings.
    std::lock_guard lock(m_mutex);
    return m_settings;
}

std::vector<WifiNetwork> WifiModule::networks() const {
    std::lock_guard lock(m_mutex);
    return m_networks;
}

std::vector<std::string> WifiModule::commandsReceived() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void WifiModule::failNextCommand(const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_failNext.push_back(name);
}

void WifiModule::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

}  // namespace orvel::sim
