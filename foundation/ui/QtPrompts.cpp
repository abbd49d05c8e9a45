/*
 * Each prompt builds a Qt dialog on the stack and runs it with exec, so the caller is held until
 * the user answers, while Qt events keep being handled. The answer comes back as a plain value:
 * true only for the accepting button, or a path that is empty when the user cancels. Both file
 * prompts take their filters, suffix and starting place from one shared helper, and the save
 * prompt can also ask a question of its own before it returns.
 */
#include "foundation/ui/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "foundation/Texts.h"

namespace {

// A null owner or one that is not a widget falls back to the active window; that may be null too,
// and the dialog then has no parent.
QWidget* ownerWidget(QObject* owner) {
    if (auto* w = qobject_cast<QWidget*>(owner)) {
        return w;
    }
    return QApplication::activeWindow();
}

QString captionOr(const QString& caption) {
    return caption.isEmpty() ? Text(IDS_APP_CAPTION) : caption;
}

QMessageBox::Icon boxIcon(Prompts::Icon icon) {
    switch (icon) {
        case Prompts::Icon::Information:
            return QMessageBox::Information;
        case Prompts::Icon::Warning:
            return QMessageBox::Warning;
        case Prompts::Icon::Critical:
            return QMessageBox::Critical;
        case Prompts::Icon::Question:
            return QMessageBox::Question;
        case Prompts::Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

void setUp(QFileDialog& dialog, const Prompts::FileDialog& options) {
    QStringList filters;
    for (const Prompts::FileFilter& f : options.filters) {
        filters << QtPrompts::nameFilter(f);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    // A name typed without an extension gets this one: "records" with "csv" comes back as
    // "records.csv".
    if (!options.defaultExtension.isEmpty()) {
        dialog.setDefaultSuffix(options.defaultExtension);
    }
    if (!options.initialPath.isEmpty()) {
        const QFileInfo info(options.initialPath);
        // Only an existing folder counts as a folder. "/data/out.csv" opens /data with out.csv
        // filled in, and a folder that does not exist yet is likewise split into parent and name.
        if (info.isDir()) {
            dialog.setDirectory(options.initialPath);
        } else {
            dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
    }
}

}  // namespace

QString QtPrompts::nameFilter(const FileFilter& filter) {
    QStringList patterns = filter.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
        p = p.trimmed();
        if (p == QLatin1String("*.*")) {
            p = QStringLiteral("*");
        }
    }
    // Label "Text" with pattern "*.txt; *.*" gives "Text (*.txt *)". Both values go in with one
    // arg call, so a "%2" inside the label stays as it is.
    return QStringLiteral("%1 (%2)").arg(filter.label, patterns.join(QLatin1Char(' ')));
}

void QtPrompts::message(QObject* owner, const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(boxIcon(icon), captionOr(caption), text, QMessageBox::Ok, ownerWidget(owner));
    box.exec();
}

bool QtPrompts::question(QObject* owner, const QString& text, const QString& caption,
                         Answers answers) {
    const bool okCancel = answers == Answers::OkCancel;
    const QMessageBox::StandardButton accept = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const QMessageBox::StandardButton decline = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(QMessageBox::Question, captionOr(caption), text, accept | decline,
                    ownerWidget(owner));
    box.setDefaultButton(answers == Answers::YesNoDefaultNo ? decline : accept);
    // Closing the box without choosing counts as declining.
    return box.exec() == accept;
}

QString QtPrompts::saveFile(QObject* owner, const FileDialog& options) {
    QWidget* parent = ownerWidget(owner);
    QFileDialog dialog(parent, options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.promptOverwrite) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    setUp(dialog, options);
    // The same dialog object runs again after a declined creation, so it keeps its settings.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        const QString path = dialog.selectedFiles().constFirst();
        if (options.promptCreate && !QFileInfo::exists(path) &&
            !question(parent, FormatText(IDS_CREATE_FILE_QUESTION, {path}), options.title)) {
            continue;  // back to the dialog, as a declined creation does
        }
        return path;
    }
}

QString QtPrompts::openFile(QObject* owner, const FileDialog& options) {
    QFileDialog dialog(ownerWidget(owner), options.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    setUp(dialog, options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}
