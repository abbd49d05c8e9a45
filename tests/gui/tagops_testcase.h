// The per-test set-up the tag-dialog tests share: an emulated reader connected through the real
// library, the recording library over it, answered prompts and an empty log. A test class derives
// from QObject and from this, calls setUpReader() from init() and tearDownReader() from cleanup().
#pragma once

#include <QtTest>
#include <memory>

#include "core/FakePrompts.h"
#include "foundation/OperationLog.h"
#include "tagops_fixture.h"

namespace tagops_test {

class TagDialogTestCase {
protected:
    void setUpReader() {
        m_link = std::make_unique<EmulatorLink>();
        QVERIFY(m_link->connected());
        m_lib = std::make_unique<RecordingLibrary>();
        m_prompts = std::make_unique<orvel::test::FakePrompts>();
        OperationLog::instance().clear();
    }
    // In the reverse order: the library wrapper goes before the reader it forwards to.
    void tearDownReader() {
        m_prompts.reset();
        m_lib.reset();
        m_link.reset();
    }

    // A press refused for its input: exactly this message box, nothing sent, nothing logged.
    void verifyRefused(const QString& message) const {
        QCOMPARE(m_prompts->messages(), QStringList{message});
        QVERIFY(m_lib->calls.empty());
        QVERIFY(OperationLog::instance().isEmpty());
    }

    std::unique_ptr<EmulatorLink> m_link;
    std::unique_ptr<RecordingLibrary> m_lib;
    std::unique_ptr<orvel::test::FakePrompts> m_prompts;
};

}  // namespace tagops_test
