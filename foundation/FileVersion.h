// The program version text: the first n dot-separated fields of the project version.
#pragma once

#include <QString>

// n outside 1 to 4 becomes 3; "2.0" for n = 2; empty when the version has fewer than n dots.
QString FileVersion(int n);
// The same over a given version text ("2, 0, 0, 0" and "2.0.0.0" alike).
QString FileVersionOf(const QString& version, int n);
