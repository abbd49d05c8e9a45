// The RF parameters page (tab 2): receive gain, send power, attenuator and carrier channel, with
// the model family's attenuator range and an explanation text by family and language.
#pragma once

#include <QString>
#include <memory>

#include "readerconfig/RfParameters.h"
#include "widgets/PageBase.h"

namespace Ui {
class CPara2;
}

class CPara2 : public PageBase {
    Q_OBJECT
public:
    explicit CPara2(QWidget* parent = nullptr);
    ~CPara2() override;

    // The tab was clicked: the query.
    void refreshPage() override;
    // Captions, the two translated lists (selections kept) and the explanation text, for the
    // main window's language.
    void reloadTexts() override;
    // The attenuator list of the model's family (first entry selected) and its explanation.
    void applyModelCode(int modelCode) override;

    // The language the explanation file follows (1028, 1033, else simplified Chinese).
    void setLanguageId(int languageId);
    int languageId() const { return m_languageId; }
    orvel::RfFamily family() const { return m_family; }
    // The explanation file last chosen (its full path).
    QString explanationPath() const { return m_explanationPath; }

    void query();
    void setRfParameters();
    void setCarrier();

private:
    void onPowerConfigChanged(int mode);
    void applyTestLevel();
    void fillTranslatedLists();
    void loadExplanation();

    std::unique_ptr<Ui::CPara2> m_ui;
    int m_testLevel = 0;
    int m_languageId = orvel::kLangSimplifiedChinese;
    orvel::RfFamily m_family = orvel::RfFamily::B;
    QString m_explanationPath;
};
