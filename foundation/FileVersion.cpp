/*
 * Cuts a version text just before its n-th dot, after turning commas into dots and dropping
 * spaces.
 */
#include "foundation/FileVersion.h"

QString FileVersionOf(const QString& version, int n) {
    if (n < 1 || n > 4) {
        n = 3;
    }
    QString text = version;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    qsizetype from = 0;
    for (int dot = 0; dot < n; ++dot) {
        const qsizetype at = text.indexOf(QLatin1Char('.'), from);
        if (at < 0) {
            return QString();
        }
        // For "2, 0, 0, 0" and n = 2 the second dot is at index 3, which gives "2.0".
        if (dot == n - 1) {
            return text.left(at);
        }
        from = at + 1;
    }
    return QString();
}

QString FileVersion(int n) {
    return FileVersionOf(QStringLiteral(ORVEL_VERSION), n);
}
