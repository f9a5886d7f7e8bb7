/*
 * Builds the RemoteSql document of maintenance scripts from the *.sql files in one folder, read
 * afresh on each call and taken in name order. Each file that opens becomes one item, and *count
 * ends as the number of items added.
 */
#include "distributor/Scripts.h"

#include "protocol/RemoteSql.h"

#include <QDir>
#include <QFile>

namespace distributor {

protocol::XmlDocumentPtr MaintenanceScripts::build(int* count) const {
    protocol::TXMLRemoteSql scripts = protocol::NewRemoteSql();
    *count = 0;
    if (m_folder.isEmpty())
        return scripts.ownerDocument();
    const QFileInfoList files =
        QDir(m_folder).entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        // A file that cannot be opened is skipped without taking a position, so later unnumbered
        // files are numbered as if it were absent.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = info.completeBaseName();
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        bool numbered = false;
        // With no underscore, left(-1) gives the whole name. So "12.sql" gets ID 12 and caption
        // "12", while "setup_x.sql" has no number and takes the position *count + 1.
        const qint32 id = name.left(underscore).toInt(&numbered);
        protocol::TXMLItems item = scripts.Add();
        item.Set_ID(numbered ? id : *count + 1);
        QString caption = numbered ? name.mid(underscore + 1) : name;
        item.Set_INFO(caption.replace(QLatin1Char('_'), QLatin1Char(' ')));
        item.Set_SQL(QString::fromUtf8(file.readAll()));
        ++*count;
    }
    return scripts.ownerDocument();
}

} // namespace distributor
