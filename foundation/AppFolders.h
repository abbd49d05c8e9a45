// The program folder and the folders beside it. Paths end with "/". The program folder is the
// executable's folder unless set (the --home option).
#pragma once

#include <QString>
#include <QStringList>

class AppFolders {
public:
    enum Kind : int { Program = 0, Doc = 1, Lang = 2, Res = 3, Conf = 4 };

    // The cached path of kind (0 to 4; anything else gives the empty text). A folder path is
    // made on first request; when create is true at that moment the folder is created. A path
    // already made is returned without creating anything.
    static QString get(int kind, bool create = false);
    // Sets the program folder and forgets the folder paths made from the old one.
    static void setProgramFolder(const QString& folder);
    // Takes "--home DIR" or "--home=DIR" from the arguments; true when one was given.
    static bool applyArguments(const QStringList& arguments);
    // The executable's folder, with the trailing "/".
    static QString executableFolder();
    // Forgets everything (tests).
    static void reset();
};
