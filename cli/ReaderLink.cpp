#include "cli/ReaderLink.h"

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli/CliTexts.h"
#include "connection/ReaderError.h"
#include "connection/ReaderLibrary.h"
#include "foundation/Texts.h"
#include "protocol/Commands.h"
#include "reading/ReadEngine.h"

namespace orvel::cli {

namespace {

// Besides range and syntax this refuses a leading plus sign, which toInt() alone would take: "+80"
// is nullopt, "80" is 80.
std::optional<int> parseNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// The local static is created at the first call. The count goes up before a helper thread starts
// and down as its last step, so it covers helpers that open() no longer waits for.
std::atomic<int>& ReaderLink::helperCount() {
    static std::atomic<int> count{0};
    return count;
}

// Splits at the last colon, so "host:4001" gives "host" and 4001. A position of 0 is an empty host
// and -1 is no colon; both are refused.
std::optional<LinkAddress> parseNetAddress(int portIndex, const QString& value) {
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    const auto port = parseNumber(value.mid(colon + 1), 1, 65535);
    if (!port) {
        return std::nullopt;
    }
    LinkAddress address;
    address.reader.portIndex = portIndex;
    address.reader.host = value.left(colon);
    address.reader.port = *port;
    address.text = value;
    return address;
}

// Without '@' the whole value is the path and the default rate of 19200 applies. With it, the part
// after the last '@' must be a number: "/dev/ttyS0@9600" gives 9600, while "/dev/ttyS0@" is
// refused.
std::optional<LinkAddress> parseSerialAddress(const QString& value) {
    QString path = value;
    int baud = kDefaultSerialBaud;
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const auto parsed = parseNumber(value.mid(at + 1), 1, 4000000);
        if (!parsed) {
            return std::nullopt;
        }
        baud = *parsed;
        path = value.left(at);
    }
    if (path.isEmpty()) {
        return std::nullopt;
    }
    LinkAddress address;
    address.reader.portIndex = PortCom;
    address.reader.comPort = path;
    address.reader.baud = baud;
    address.text = value;
    return address;
}

ReaderLink::ReaderLink(ReaderLibrary& lib, LinkAddress address)
    : m_lib(lib), m_address(std::move(address)) {}

ReaderLink::ReaderLink(LinkAddress address)
    : ReaderLink(ReaderLibrary::instance(), std::move(address)) {}

ReaderLink::~ReaderLink() {
    close();
}

ReaderLink::OpenResult ReaderLink::open(int timeoutMs, uint8_t languageCode) {
    close();
    // The library language first, so that even an init refusal reads in it. The library takes
    // it through a handle and keeps it for handles made later; an unopened UDP handle sends
    // nothing.
    ReaderHandle languageHandle = VELT_INVALID_HANDLE;
    if (m_lib.udpInit(&languageHandle, "127.0.0.1", 9)) {
        m_lib.setLangId(languageHandle, languageCode);
        m_lib.close(languageHandle);
    }

    // The procedure runs aside so that a reader that never answers is given up on in time. The
    // attempt is shared: one given up on closes its own handle when its procedure ends.
    struct Attempt {
        std::mutex mutex;
        bool finished = false;
        bool abandoned = false;
        ReaderHandle handle = VELT_INVALID_HANDLE;
        QByteArray model;
        ConnectOutcome outcome = ConnectOutcome::InitRefused;
        QString failure;
    };
    auto attempt = std::make_shared<Attempt>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    ReaderLibrary* lib = &m_lib;
    const ReaderAddress address = m_address.reader;
    helperCount().fetch_add(1);
    std::thread helper;
    try {
        helper = std::thread([attempt, done, lib, address] {
            ReaderHandle handle = VELT_INVALID_HANDLE;
            QByteArray model;
            const ConnectOutcome outcome = openReader(*lib, address, &handle, &model);
            QString failure;
            if (outcome != ConnectOutcome::Connected) {
                failure = ReaderError::failureText(
                    Text(outcome == ConnectOutcome::InitRefused ? IDS_INIT_CONNECTION_FAILED
                                                                : IDS_PORT_OPEN_FAILED),
                    handle);
            }
            bool abandoned = false;
            {
                std::lock_guard lock(attempt->mutex);
                attempt->finished = true;
                abandoned = attempt->abandoned;
                attempt->handle = handle;
                attempt->model = model;
                attempt->outcome = outcome;
                attempt->failure = failure;
            }
            if (abandoned && handle != VELT_INVALID_HANDLE) {
                lib->close(handle);
            }
            done->set_value();
            helperCount().fetch_sub(1);
        });
    } catch (const std::system_error& e) {
        // No thread to spare (a limit on threads or memory): this attempt fails, the program
        // goes on.
        helperCount().fetch_sub(1);
        m_why =
            QStringLiteral("cannot start the connection: %1").arg(QString::fromLocal8Bit(e.what()));
        return OpenResult::NoConnection;
    }
    helper.detach();

    if (finished.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        std::lock_guard lock(attempt->mutex);
        if (!attempt->finished) {
            attempt->abandoned = true;
            m_why = cliText(CliText::OpenTimedOut).arg(timeoutMs);
            return OpenResult::NoConnection;
        }
    }
    if (attempt->outcome != ConnectOutcome::Connected) {
        if (attempt->handle != VELT_INVALID_HANDLE) {
            m_lib.close(attempt->handle);
        }
        m_why = attempt->failure;
        return attempt->outcome == ConnectOutcome::InitRefused ? OpenResult::BadAddress
                                                               : OpenResult::NoConnection;
    }
    m_handle = attempt->handle;
    m_model = attempt->model;
    m_modelCode = modelCodeFor(m_model);
    m_lib.setLangId(m_handle, languageCode);
    return OpenResult::Connected;
}

void ReaderLink::close() {
    if (m_handle == VELT_INVALID_HANDLE) {
        return;
    }
    const ReaderHandle handle = m_handle;
    m_damagedFramesClosed = damagedFrames();
    m_handle = VELT_INVALID_HANDLE;
    m_lib.close(handle);
    // A close that dropped reports says so.
    uint32_t code = 0;
    if (m_lib.getErrorCode(handle, &code) &&
        code == static_cast<uint32_t>(protocol::Status::Overflow)) {
        m_reportsDropped += ReadEngine::lostReports(m_lib, handle);
    }
}

uint64_t ReaderLink::damagedFrames() const {
    uint64_t count = 0;
    if (m_handle == VELT_INVALID_HANDLE || !m_lib.getDamagedFrames(m_handle, &count)) {
        count = 0;
    }
    return m_damagedFramesClosed + count;
}

uint32_t ReaderLink::errorCode() const {
    uint32_t code = 0;
    m_lib.getErrorCode(m_handle, &code);
    return code;
}

QString ReaderLink::failureText(const QString& message) const {
    return ReaderError::failureText(message, m_handle);
}

}  // namespace orvel::cli
