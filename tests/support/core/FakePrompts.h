// Prompts for tests: answers come from scripts, every prompt is recorded. Installs itself for its
// lifetime. An unscripted question answers No, an unscripted file dialog is cancelled.
#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <mutex>
#include <vector>

#include "foundation/Prompts.h"

namespace orvel::test {

class FakePrompts : public Prompts {
public:
    enum class Kind { Message, Question, SaveFile, OpenFile };

    struct Asked {
        Kind kind;
        QObject* owner = nullptr;
        QString text;  // message and question text; file dialogs: the title
        QString caption;
        Icon icon = Icon::None;
        FileDialog dialog;
        Answers answers = Answers::YesNo;  // questions: the buttons offered
    };

    FakePrompts();
    ~FakePrompts() override;

    void answerQuestion(bool yes);
    void answerSaveFile(const QString& path);  // empty: cancel
    void answerOpenFile(const QString& path);

    std::vector<Asked> asked() const;
    // Texts of the message boxes shown, in order.
    QStringList messages() const;
    int count(Kind kind) const;
    void clear();

    void message(QObject* owner, const QString& text, const QString& caption, Icon icon) override;
    bool question(QObject* owner, const QString& text, const QString& caption = {},
                  Answers answers = Answers::YesNo) override;
    QString saveFile(QObject* owner, const FileDialog& dialog) override;
    QString openFile(QObject* owner, const FileDialog& dialog) override;

private:
    mutable std::mutex m_mutex;
    std::deque<bool> m_questions;
    std::deque<QString> m_saves;
    std::deque<QString> m_opens;
    std::vector<Asked> m_asked;
};

}  // namespace orvel::test
