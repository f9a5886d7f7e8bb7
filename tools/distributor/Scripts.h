#pragma once

// The maintenance scripts handed out at the start of every session (request 101):
// one file per script in a folder, "<ID>_<info>.sql", in name order.

#include "protocol/XmlDocument.h"

#include <QString>

namespace distributor {

class MaintenanceScripts {
public:
    // Without a folder the list is empty.
    explicit MaintenanceScripts(const QString& folder) : m_folder(folder) {}

    // The RemoteSql document, read from the folder now. The ID is the number before
    // the first "_" (the position in the list when there is none), INFO the rest of
    // the name with "_" as blanks, SQL the file's UTF-8 text.
    protocol::XmlDocumentPtr build(int* count) const;

private:
    QString m_folder;
};

} // namespace distributor
