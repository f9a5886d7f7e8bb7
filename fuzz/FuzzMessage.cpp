// The Message: its NAME=VALUE parameter lines (Windows-1250 bytes, split at the
// first "="), the document the program builds of them, and Message documents as
// they arrive, with the parameter lookup the session uses.

#include "DocumentWalk.h"
#include "protocol/Message.h"
#include "protocol/ProtocolError.h"

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// XML holds no NUL character: a text ends at the first one.
QString upToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void checkLines(const QByteArray& input) {
    const QByteArrayList lines = input.split('\n');
    protocol::TIMessage message(20, lines, QStringLiteral("Akt. statistik"));
    const protocol::TXMLParamList params = message.Message().Param();
    if (params.Count() != lines.size())
        fault("one Param per line", QString::number(params.Count()));
    for (int i = 0; i < params.Count(); ++i) {
        QStringDecoder decoder("windows-1250");
        const QString line = decoder.decode(lines[i]);
        const qsizetype split = line.indexOf(QLatin1Char('='));
        const QString name = split < 0 ? QString() : line.left(split);
        const QString value = split < 0 ? line : line.mid(split + 1);
        if (params[i].NAME() != upToNul(name) || params[i].VALUE() != upToNul(value))
            fault("line not split at its first '='", line);
    }
    // The Message as it travels reads back as a Message.
    const protocol::XmlDocumentPtr sent = protocol::ParseXmlDocument(message.Document()->toText());
    const protocol::TXMLMessage received = protocol::BindMessage(sent);
    if (received.ID() != 20 || received.Param().Count() != params.Count())
        fault("Message changed on the way", QString::fromStdString(sent->toText()));
    fuzzing::WalkDocument(sent);
}

void checkDocument(const QByteArray& input) {
    protocol::XmlDocumentPtr document;
    try {
        document = protocol::ParseXmlDocument(input.toStdString());
    } catch (const protocol::BlockError&) {
        return;
    }
    protocol::TXMLMessage message;
    try {
        message = protocol::BindMessage(document);
    } catch (const protocol::ConversionError&) {
        return; // another root
    }
    fuzzing::WalkDocument(document);
    // A request taken from the queue gets its dates set again before it leaves.
    const QString value = QStringLiteral("'01.02.2024 10:00:00'");
    protocol::SetParam(message, QStringLiteral("datum"), value);
    const protocol::TXMLParamList params = message.Param();
    bool found = false;
    for (int i = 0; i < params.Count() && !found; ++i) {
        if (params[i].NAME() == QLatin1String("datum")) {
            if (params[i].VALUE() != value)
                fault("SetParam did not set the first Param of its name", params[i].VALUE());
            found = true;
        }
    }
    if (!found)
        fault("SetParam left no Param of its name", QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    checkLines(input);
    checkDocument(input);
    return 0;
}
