// Where the program keeps what it reads and what it writes. A program folder that holds Ini/
// (the build tree, a portable copy, or --home) keeps everything beside it, as it always has. An
// installed copy (bin/ beside share/orvel/) reads its data from share/orvel/ and keeps the
// user's files in the user's folders: settings in $XDG_CONFIG_HOME/orvel/, read records in
// $XDG_DATA_HOME/orvel/.
#pragma once

#include <QProcessEnvironment>
#include <QString>

struct UserFolders {
    bool installed = false;
    QString programFolder;   // Doc/, Lang/, Res/ (and the shipped Ini/) beside it
    QString settingsFolder;  // holds sysit.cfg and setting.ini
    QString recordFolder;    // holds the read-record file

    QString settingsPath() const { return settingsFolder + QStringLiteral("sysit.cfg"); }
    QString settingIniPath() const { return settingsFolder + QStringLiteral("setting.ini"); }
    QString recordFilePath() const { return recordFolder + QStringLiteral("SaveCardRecord.txt"); }

    // programFolder: the executable's folder, or the --home folder when homeGiven. Paths end
    // with "/".
    static UserFolders resolve(const QString& programFolder, bool homeGiven,
                               const QProcessEnvironment& env);

    // For an installed copy: creates the user's folders and copies each shipped default of
    // share/orvel/Ini/ that the user does not have yet; a file the user has is never touched.
    // Each copy is created new with the umask's mode, the settings file (it holds the site's tag
    // password) with 0600 less the umask. False with a reason when a folder cannot be made or a
    // file cannot be copied.
    bool seed(QString* error) const;

    // For a --home folder: each data folder (Ini/, Doc/, Lang/, Res/) the home lacks, or has
    // empty, is filled with a copy of the program's own (source, the folder that holds them);
    // a folder the home has with files in it is left as it is. False with a reason when a
    // folder cannot be made or a file cannot be copied.
    static bool seedHome(const QString& home, const QString& source, QString* error);
};
