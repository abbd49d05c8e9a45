// The system page's reader calls without any window: the identity query with its failure
// cascade, the three identity set commands with their checks, the carrier, factory settings and
// the reboot. Each outcome goes to the sink as it happens, so that the page logs it and the
// command-line tool prints it. Runs on any thread; the caller holds the operation lock where the
// page does.
#pragma once

#include <QByteArray>
#include <QString>

#include "connection/SessionCalls.h"
#include "readerconfig/SystemIdentity.h"

class ReaderLibrary;

namespace orvel {

// One of the three identity items a set command writes, with its check and texts.
struct IdentitySetting {
    uint8_t item;
    IdentityCheck (*check)(const QString&);
    int doneText;
    int failedText;
};
// Name, serial number and model, in the order of the page's buttons.
const IdentitySetting& identitySetting(uint8_t item);

class SystemSession {
public:
    explicit SystemSession(ReaderLibrary& lib) : m_lib(lib) {}
    // On the process's reader library.
    SystemSession();

    // The query after the page's gates and lock: the query byte, then the five items in order
    // into identity; at the first failure the failure line of every unread item (display order),
    // their fields cleared. Returns the number of items read.
    int queryIdentity(ReaderHandle handle, ReaderIdentity& identity, const OutcomeSink& sink);

    // A set command (ItemName, ItemSerialNumber, ItemModel): the text checked whole first (a
    // refusal is reported and nothing is sent), then sent. sent gets the bytes written (the
    // model with its blank). True when the reader took it.
    bool setIdentity(ReaderHandle handle, uint8_t item, const QString& text,
                     const OutcomeSink& sink, QByteArray* sent = nullptr);
    // The model's success line is the caller's: it follows applying the new model.
    bool setModel(ReaderHandle handle, const QString& text, const OutcomeSink& sink,
                  QByteArray* sent);

    bool carrier(ReaderHandle handle, bool on, const OutcomeSink& sink);
    bool restoreFactory(ReaderHandle handle, const OutcomeSink& sink);
    bool reboot(ReaderHandle handle, const OutcomeSink& sink);

private:
    bool sendIdentity(ReaderHandle handle, uint8_t item, const QByteArray& bytes);

    ReaderLibrary& m_lib;
};

}  // namespace orvel
