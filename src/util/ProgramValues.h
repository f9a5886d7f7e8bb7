#pragma once

// Program-wide values and small helpers shared by every subsystem.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace util {

// Number and date formats for everything the program writes into SQL texts or
// server requests, or reads from server documents: "." as decimal separator,
// dates "dd.mm.yyyy", times "hh:nn:ss" (in Qt notation below), whatever the
// user's locale.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('.');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString longDateFormat = QStringLiteral("dd.MM.yyyy");
    QString shortTimeFormat = QStringLiteral("hh:mm");
    QString longTimeFormat = QStringLiteral("hh:mm:ss");

    QString formatDate(const QDate& date) const { return date.toString(shortDateFormat); }
    QString formatDateTime(const QDateTime& dt) const;     // date, and the time when not midnight
    QString formatFullDateTime(const QDateTime& dt) const; // always "dd.mm.yyyy hh:nn:ss"
    // "dd.mm.yyyy" optionally followed by " hh:nn:ss" (or " hh:nn"); invalid on failure.
    QDateTime parseDateTime(const QString& text) const;
    QString formatFloat(double value) const;                   // shortest general form
    bool parseFloat(const QString& text, double* value) const; // "." only
};

const FormatSettings& AppFormatSettings();

// The FileVersion of this build, e.g. "9.0.0.0".
const QString& FileVersionText();
// The product name, " v. " and the file version: "VITRANT DUO v. 9.0.0.0".
const QString& ProductCaption();
const QString& ProductName();

// The application's title: the caption of its message boxes. The product name
// until the main window makes it the product caption. It is kept here rather
// than as the toolkit's display name, which would be appended to the caption
// of every dialog.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

} // namespace util

namespace util {

// The executable's folder, ending with "/".
QString ProgramDir();
// A file the program ships (report templates "Report/...", the help
// "help/index.html"): beside the executable, as a build lays them out, else in
// the installation's data folder (/usr/share/vitrant/ for the program in
// /usr/lib/vitrant/). Empty when neither has it.
QString ProgramDataFile(const QString& relative);
QString ProgramDataFile(const QString& relative, const QString& programDir);
// The installation's data folder for a program folder, ending with "/".
QString InstalledDataDir(const QString& programDir);

// ProgramDir() + "export.db": the file an order is imported from.
QString OrderImportFile();
// The settings file: the one named by SetIniFilePath (the program's "--ini FILE"),
// else the one the environment variable VITRANT_INI names, else the executable's
// path with its extension replaced by ".ini".
QString IniFilePath();
// Names the settings file for the rest of the process; an empty path goes back to
// the environment variable and the file beside the executable.
void SetIniFilePath(const QString& path);
// The per-user data folder: $APPDATA, else $XDG_DATA_HOME, else ~/.local/share,
// followed by "/VITRANTDUO/"; empty when none of them is known, so that default
// paths become relative to the working folder.
QString UserDataDir();

// Whether a value from the database or a document holds a number (an integer
// or floating-point type), as opposed to text that may look like one.
bool IsNumericValue(const QVariant& value);

} // namespace util
