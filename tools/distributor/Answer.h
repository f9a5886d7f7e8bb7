#pragma once

// What the server answers to one request: a reply code with a line for the user and,
// on success, the data document that follows the reply Message.

#include "protocol/XmlDocument.h"

#include <QList>
#include <QPair>
#include <QString>

namespace distributor {

struct Answer {
    qint32 code = 0;
    QString text;                          // the reply Message's TEXT
    protocol::XmlDocumentPtr document;     // null when refused
    QString summary;                       // what the log says about it
    QList<QPair<QString, QString>> params; // Params of the reply Message (login)

    static Answer refused(qint32 code, const QString& text) {
        return Answer{code, text, nullptr, text, {}};
    }
    static Answer data(const QString& text, protocol::XmlDocumentPtr document,
                       const QString& summary) {
        return Answer{0, text, std::move(document), summary, {}};
    }
};

} // namespace distributor
