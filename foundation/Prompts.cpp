/*
 * Gives callers one replaceable object for message boxes and file dialogs, with a silent one in
 * its place until another is set.
 */
#include "foundation/Prompts.h"

#include <atomic>

#include "foundation/Texts.h"

namespace {

// Answers No and Cancel, so nothing happens when no real prompts are installed.
class SilentPrompts : public Prompts {
public:
    void message(QObject*, const QString&, const QString&, Icon) override {}
    bool question(QObject*, const QString&, const QString&, Answers) override { return false; }
    QString saveFile(QObject*, const FileDialog&) override { return {}; }
    QString openFile(QObject*, const FileDialog&) override { return {}; }
};

SilentPrompts g_silent;
std::atomic<Prompts*> g_prompts{nullptr};

}  // namespace

Prompts& Prompts::instance() {
    Prompts* p = g_prompts.load();
    // Setting a null pointer brings the silent one back, so callers need no test.
    return p ? *p : g_silent;
}

void Prompts::setInstance(Prompts* p) {
    // Only the pointer is kept: the object must stay alive for as long as it is installed.
    g_prompts.store(p);
}

QList<Prompts::FileFilter> textFileFilters() {
    return {{Text(IDS_FILTER_TXT_FILES), QStringLiteral("*.txt")},
            {Text(IDS_FILTER_ALL_FILES), QStringLiteral("*.*")}};
}
