// The system configuration page (tab 1): the reader's identity, setting its name (and in test
// mode its serial number and model), the parameter table, the carrier, factory settings and the
// reboot. The identity query runs on the page's own worker thread.
#pragma once

#include <QPointer>
#include <memory>
#include <mutex>

#include "foundation/CThread.h"
#include "readerconfig/SystemIdentity.h"
#include "widgets/PageBase.h"

class QKeyEvent;

namespace Ui {
class CPara1;
}

class CPara1 : public PageBase, public CThread {
    Q_OBJECT
public:
    explicit CPara1(QWidget* parent = nullptr);
    ~CPara1() override;

    // The tab was clicked: the identity query.
    void refreshPage() override;
    void reloadTexts() override;

    // Starts the identity query on the page's thread; not connected or already running: none.
    void startQuery();

    // The commands of the buttons.
    void setReaderName();
    void setSerialNumber();
    void setModel();
    void carrierOn();
    void carrierOff();
    void restoreFactory();
    void reboot();
    void openParameterTable();

    // The page's identity fields as they stand.
    orvel::ReaderIdentity fields() const;

protected:
    void run() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // WM_QUERY_FINISHED on the window thread.
    void onQueryFinished();
    // The fields into the controls, and back.
    void showFields();
    void readFields();
    void applyTestLevel();
    // The core's whole-text check of a set command's text; a refusal is shown and true.
    bool refusedHere(uint8_t item, const QString& text);
    void setItem(uint8_t item, const QString& text);
    void carrier(bool on);

    std::unique_ptr<Ui::CPara1> m_ui;
    QPointer<CPara1> m_self;
    mutable std::mutex m_fieldsMutex;  // the worker writes the fields, the window reads them
    orvel::ReaderIdentity m_fields;
};
