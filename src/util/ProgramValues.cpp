/*
 * Supplies fixed, locale-independent date and number formats, the product's name and caption, and
 * the paths the program reads from: its own folder, shipped data files, the settings file and the
 * per-user data folder. Each shared value lives in a function-local static and is built on first
 * use. The application title and the named settings file are the only ones that can be replaced
 * afterwards.
 */
#include "util/ProgramValues.h"

#include "version.h"

namespace util {

QString FormatSettings::formatDateTime(const QDateTime& dt) const {
    // A value at exactly 00:00:00 is written as a bare date; one second later it gets date and
    // time.
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return formatFullDateTime(dt);
}

QString FormatSettings::formatFullDateTime(const QDateTime& dt) const {
    return dt.toString(shortDateFormat + QLatin1Char(' ') + longTimeFormat);
}

QDateTime FormatSettings::parseDateTime(const QString& text) const {
    const QString t = text.trimmed();
    // The seconds form is tried first because fromString needs the whole text to match, so text
    // ending in "hh:mm" fails it and matches the second format.
    for (const QString& format : {shortDateFormat + QLatin1Char(' ') + longTimeFormat,
                                  shortDateFormat + QLatin1Char(' ') + shortTimeFormat}) {
        const QDateTime dt = QDateTime::fromString(t, format);
        if (dt.isValid())
            return dt;
    }
    // A bare date becomes midnight, the form formatDateTime writes as a date only, so those values
    // round-trip.
    const QDate date = QDate::fromString(t, shortDateFormat);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QString FormatSettings::formatFloat(double value) const {
    // Fifteen significant digits in general form: 0.1 gives "0.1", 1e20 gives "1e+20", and any
    // further digits are rounded away.
    return QString::number(value, 'g', 15);
}

bool FormatSettings::parseFloat(const QString& text, double* value) const {
    bool ok = false;
    const QString t = text.trimmed();
    const double d = t.contains(QLatin1Char(',')) ? 0 : t.toDouble(&ok);
    // The pointer is optional: null only checks the text, and on failure the target is left
    // untouched.
    if (ok && value)
        *value = d;
    return ok;
}

const FormatSettings& AppFormatSettings() {
    static const FormatSettings settings;
    return settings;
}

const QString& FileVersionText() {
    static const QString text = QStringLiteral(VITRANT_FILE_VERSION);
    return text;
}

const QString& ProductName() {
    static const QString name = QStringLiteral(VITRANT_PRODUCT_NAME);
    return name;
}

const QString& ProductCaption() {
    static const QString caption = ProductName() + QStringLiteral(" v. ") + FileVersionText();
    return caption;
}

namespace {
QString& applicationTitle() {
    // SetApplicationTitle overwrites this same static, so every later ApplicationTitle call sees
    // the new text.
    static QString title = ProductName();
    return title;
}
} // namespace

QString ApplicationTitle() {
    return applicationTitle();
}

void SetApplicationTitle(const QString& title) {
    applicationTitle() = title;
}

} // namespace util

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace util {

QString ProgramDir() {
    QString dir = QCoreApplication::applicationDirPath();
    // Callers append file names directly, so the slash is added here once.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString InstalledDataDir(const QString& programDir) {
    // cleanPath resolves any "." or ".." in the relative part and collapses the double slash left
    // when programDir already ends in "/".
    QString dir = QDir::cleanPath(programDir + QStringLiteral("/" VITRANT_SHARED_DATA_RELATIVE));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString ProgramDataFile(const QString& relative, const QString& programDir) {
    QString dir = programDir;
    // An empty programDir stays empty, so the name is looked up against the working folder rather
    // than the root.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // The program folder is checked before the installation's data folder; a directory of that
    // name does not count, since isFile needs a regular file.
    for (const QString& folder : {dir, InstalledDataDir(dir)})
        if (QFileInfo(folder + relative).isFile())
            return folder + relative;
    return QString();
}

QString ProgramDataFile(const QString& relative) {
    return ProgramDataFile(relative, ProgramDir());
}

QString OrderImportFile() {
    return ProgramDir() + QStringLiteral("export.db");
}

namespace {

// Set once at start-up, before any settings are read.
QString& NamedIniFile() {
    static QString path;
    return path;
}

} // namespace

void SetIniFilePath(const QString& path) {
    // The absolute path keeps the named file fixed even if the working folder changes later.
    NamedIniFile() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString IniFilePath() {
    if (!NamedIniFile().isEmpty())
        return NamedIniFile();
    const QString fromEnvironment = qEnvironmentVariable("VITRANT_INI");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).absoluteFilePath();
    // completeBaseName drops only the last suffix, so a program named a.b.exe uses a.b.ini.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

QString UserDataDir() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() && !qEnvironmentVariable("HOME").isEmpty())
        base = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    if (base.isEmpty())
        return QString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("VITRANTDUO/");
}

bool IsNumericValue(const QVariant& value) {
    // Only these types count: a Bool, or a string holding "12", gives false.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace util
