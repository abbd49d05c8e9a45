// The communication parameters page (tab 3): serial rate, bus address, IP configuration, MAC
// address, UDP and TCP port, and for the G and C models the data centre and the APN.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "readerconfig/CommSession.h"
#include "widgets/PageBase.h"

class QLineEdit;

namespace Ui {
class CPara3;
}

class CPara3 : public PageBase {
    Q_OBJECT
public:
    explicit CPara3(QWidget* parent = nullptr);
    ~CPara3() override;

    // Tab selected: query all under the operation lock.
    void refreshPage() override;
    void reloadTexts() override;
    // Shows the data-centre group for the six G and C models only.
    void applyModelCode(int modelCode) override;

    bool dataCentreShown() const;

private:
    void onSetSerialRate();
    void onSetBusAddress();
    void onSetIpConfig();
    void onSetMac();
    void onSetPort(bool udp);
    void onSetDataCentre();
    void onSetApn();
    void message(int textId);
    std::array<QLineEdit*, 6> macEdits() const;

    std::unique_ptr<Ui::CPara3> m_ui;
    comm::CommSession m_session;
    int m_modelCode = 12;
};
