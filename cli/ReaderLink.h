// One reader reached from the command line: its address, its library handle and model, the
// connect procedure bounded in time, and the failure text of its last refused call. A program
// serving many readers keeps one ReaderLink (and one ReadLoop) per reader.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

#include "connection/ConnectProcedure.h"
#include "rfidapi/rfidapi.h"

class ReaderLibrary;

namespace orvel::cli {

// "--tcp HOST:PORT", "--udp HOST:PORT" or "--serial PATH[@BAUD]" with the bus address.
struct LinkAddress {
    ReaderAddress reader;
    QString text;  // as typed, for messages
};

inline constexpr int kDefaultSerialBaud = 19200;

// Parses the value of --tcp / --udp (HOST:PORT, port 1..65535) or --serial (PATH[@BAUD]); nullopt
// for a malformed value.
std::optional<LinkAddress> parseNetAddress(int portIndex, const QString& value);
std::optional<LinkAddress> parseSerialAddress(const QString& value);

class ReaderLink {
public:
    enum class OpenResult { Connected, BadAddress, NoConnection };

    ReaderLink(ReaderLibrary& lib, LinkAddress address);
    // Over the program's reader library.
    explicit ReaderLink(LinkAddress address);
    ~ReaderLink();  // closes
    ReaderLink(const ReaderLink&) = delete;
    ReaderLink& operator=(const ReaderLink&) = delete;

    // The connect procedure (init, open, power off, model query). An init refused is a bad
    // address; an open or model query refused, or not done within timeoutMs, is no connection.
    // languageCode goes to VELT_SetLangId once open (0 simplified Chinese, 1 traditional, 2
    // English). On failure the handle is closed and why() says what happened.
    OpenResult open(int timeoutMs, uint8_t languageCode);
    void close();

    bool isOpen() const { return m_handle != VELT_INVALID_HANDLE; }
    ReaderHandle handle() const { return m_handle; }
    ReaderLibrary& library() const { return m_lib; }
    const LinkAddress& address() const { return m_address; }
    QByteArray model() const { return m_model; }
    int modelCode() const { return m_modelCode; }
    QString why() const { return m_why; }

    // Tag reports the library dropped untaken when this link's handles were closed, over the
    // link's life.
    uint64_t reportsDropped() const { return m_reportsDropped; }
    // Frames the library dropped as damaged (bad CRC, impossible length), over the link's life:
    // the reports among them are lost without being counted lost.
    uint64_t damagedFrames() const;

    // The library's last error on this handle: its code and the failure text of message
    // ("%s,[错误代码0x%02x,%s]").
    uint32_t errorCode() const;
    QString failureText(const QString& message) const;

    // Connect procedures still running after open() gave up on them. A program that ends while
    // one runs ends without running static destructors (the procedure is inside the library).
    static int helpersRunning() { return helperCount().load(); }

private:
    static std::atomic<int>& helperCount();

    ReaderLibrary& m_lib;
    LinkAddress m_address;
    ReaderHandle m_handle = VELT_INVALID_HANDLE;
    QByteArray m_model;
    int m_modelCode = kUnknownModel;
    QString m_why;
    uint64_t m_reportsDropped = 0;
    uint64_t m_damagedFramesClosed = 0;  // of the handles closed
};

}  // namespace orvel::cli
