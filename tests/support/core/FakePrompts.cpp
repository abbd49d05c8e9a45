/*
 * Replaces interactive prompts with scripted ones: each prompt is recorded under one mutex, and a
 * question or file dialog then takes the next answer from the front of its own queue. A test
 * queues its answers before the code under test asks, because a prompt does not wait for one.
 * Prompts::setInstance ties the object to the rest of the program from construction to
 * destruction.
 */
#include "core/FakePrompts.h"

namespace orvel::test {

FakePrompts::FakePrompts() {
    Prompts::setInstance(this);
}

FakePrompts::~FakePrompts() {
    Prompts::setInstance(nullptr);
}

void FakePrompts::answerQuestion(bool yes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_questions.push_back(yes);
}

void FakePrompts::answerSaveFile(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_saves.push_back(path);
}

void FakePrompts::answerOpenFile(const QString& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opens.push_back(path);
}

// Returns a copy made under the lock, so a test can walk it while other threads go on prompting.
std::vector<FakePrompts::Asked> FakePrompts::asked() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked;
}

QStringList FakePrompts::messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (const Asked& a : m_asked) {
        if (a.kind == Kind::Message) {
            out << a.text;
        }
    }
    return out;
}

int FakePrompts::count(Kind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const Asked& a : m_asked) {
        n += a.kind == kind ? 1 : 0;
    }
    return n;
}

void FakePrompts::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.clear();
    // Answers not yet used go with the record; a script queued before this call has to be queued
    // again.
    m_questions.clear();
    m_saves.clear();
    m_opens.clear();
}

void FakePrompts::message(QObject* owner, const QString& text, const QString& caption, Icon icon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.push_back({Kind::Message, owner, text, caption, icon, {}});
}

bool FakePrompts::question(QObject* owner, const QString& text, const QString& caption,
                           Answers answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded before the queue is looked at, so a question without a scripted answer still shows
    // in asked() and count().
    m_asked.push_back({Kind::Question, owner, text, caption, Icon::Question, {}, answers});
    if (m_questions.empty()) {
        return false;
    }
    const bool yes = m_questions.front();
    m_questions.pop_front();
    return yes;
}

QString FakePrompts::saveFile(QObject* owner, const FileDialog& dialog) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.push_back({Kind::SaveFile, owner, dialog.title, {}, Icon::None, dialog});
    if (m_saves.empty()) {
        return {};
    }
    // Copied out before pop_front() destroys the element. With "a" and "b" queued, the first
    // dialog returns "a" and the second "b".
    const QString path = m_saves.front();
    m_saves.pop_front();
    return path;
}

QString FakePrompts::openFile(QObject* owner, const FileDialog& dialog) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.push_back({Kind::OpenFile, owner, dialog.title, {}, Icon::None, dialog});
    if (m_opens.empty()) {
        return {};
    }
    const QString path = m_opens.front();
    m_opens.pop_front();
    return path;
}

}  // namespace orvel::test
