#include "protocol/Message.h"

#include "protocol/ProtocolError.h"
#include "protocol/TcpConnection.h"
#include "protocol/ZipBlock.h"

#include <QStringDecoder>
#include <QtEndian>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

namespace protocol {

namespace {

constexpr int PrefixSize = 4;
// The archive is read out and written in pieces of this size (the socket layer
// splits them further into send-buffer chunks).
constexpr qint64 SendPieceSize = 64 * 1024;

// The progress of one transfer. A transfer that completes ends it with finish(),
// where a failing progress display fails the transfer like any other progress
// event. One that fails half-way ends it on the way out; a progress display that
// fails then too is ignored, so that the transfer's own error is what the caller
// sees (an exception leaving a destructor would end the program).
class WorkScope {
public:
    WorkScope(TcpConnection& connection, qint64 total) : m_connection(connection) {
        m_connection.beginWork(total);
    }
    ~WorkScope() {
        if (m_finished)
            return;
        try {
            m_connection.endWork();
        } catch (...) {
        }
    }
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

    void finish() {
        m_finished = true;
        m_connection.endWork();
    }

private:
    TcpConnection& m_connection;
    bool m_finished = false;
};

// Blocks from this size on are unpacked and parsed on a worker thread when the
// connection has an idle notification; smaller ones take milliseconds.
constexpr qint32 WorkerBlockSize = 64 * 1024;

struct ParsedEntry {
    QString name;
    XmlDocumentPtr document;
    XmlTextPtr text;
};

} // namespace

void TXMLData::Send(TcpConnection& connection) {
    connection.setIsMessageTransfer(isMessageObject());
    if (!m_document)
        throw ProtocolError(QStringLiteral("Není žádný dokument k odeslání."));
    std::unique_ptr<PackedArchive> archive;
    {
        const std::string text = m_document->toText();
        archive = std::make_unique<PackedArchive>(m_entryName, text);
    } // the text goes before the archive leaves
    const qint64 size = archive->size();
    if (size > INT32_MAX)
        throw BlockError(QStringLiteral("Dokument je příliš velký k odeslání."));

    // The prefix leaves with the first piece of the archive; a Message is one piece.
    WorkScope work(connection, size);
    QByteArray piece(PrefixSize + qMin<qint64>(size, SendPieceSize), Qt::Uninitialized);
    qToBigEndian(qint32(size), piece.data());
    qint64 filled = PrefixSize;
    for (;;) {
        const qint64 got = archive->read(piece.data() + filled, piece.size() - filled);
        filled += got;
        if (got == 0 || filled == piece.size()) {
            if (filled > 0)
                connection.write(piece.constData(), filled);
            if (got == 0)
                break;
            filled = 0;
        }
    }
    work.finish();
}

XmlDocumentPtr TXMLData::Receive(TcpConnection& connection) {
    m_document = NewXmlDocument();
    m_text.reset();
    connection.setIsMessageTransfer(isMessageObject());

    // A reply Message has its own small limits; a data document may still turn
    // out to be a Message in place of the data, which its entry's name tells.
    const qint64 maxBlockSize = isMessageObject()
                                    ? qMin(connection.maxBlockSize(), MaxMessageBlockSize)
                                    : connection.maxBlockSize();
    const qint32 size = connection.readInt32();
    if (size <= 0 || size > maxBlockSize) {
        throw BlockError(QStringLiteral("Přijatá délka bloku %1 není v rozmezí 1 až %2 bajtů.")
                             .arg(size)
                             .arg(maxBlockSize));
    }
    QByteArray archive(size, Qt::Uninitialized);
    {
        WorkScope work(connection, size);
        connection.readExact(archive.data(), size);
        work.finish();
    }
    const qint64 maxMessageSize = qMin(connection.maxEntrySize(), MaxMessageEntrySize);
    const qint64 maxEntrySize = isMessageObject() ? maxMessageSize : connection.maxEntrySize();
    const bool keepsText = m_keepsText;
    auto unpackAndParse = [&archive, size, maxEntrySize, maxMessageSize, keepsText] {
        UnpackedEntry entry = UnpackFirstZipEntry(archive.constData(), size, maxEntrySize,
                                                  QLatin1String(MessageEntryName), maxMessageSize);
        archive = QByteArray(); // the archive goes before the text is parsed
        ParsedEntry parsed;
        parsed.name = entry.name;
        // Both take the text over.
        if (keepsText && parsed.name != QLatin1String(MessageEntryName))
            parsed.text = TakeXmlText(entry.data, entry.size);
        else
            parsed.document = ParseXmlOwnedBuffer(entry.data, entry.size);
        return parsed;
    };
    ParsedEntry parsed;
    if (!connection.events().idle || size < WorkerBlockSize) {
        parsed = unpackAndParse();
    } else {
        // A large document takes seconds to unpack and parse: that runs on a
        // worker while this thread keeps calling the connection's idle
        // notification. The worker's failures reach the caller unchanged.
        std::future<ParsedEntry> result = std::async(std::launch::async, unpackAndParse);
        while (result.wait_for(std::chrono::milliseconds(TcpConnection::IdleSliceMs)) !=
               std::future_status::ready) {
            try {
                connection.idle();
            } catch (...) {
                result.wait(); // the worker uses the archive until it ends
                throw;
            }
        }
        parsed = result.get();
    }
    m_receivedEntryName = parsed.name;
    m_document = std::move(parsed.document);
    m_text = std::move(parsed.text);
    return m_document;
}

TXMLMessage BindMessage(const XmlDocumentPtr& document) {
    return TXMLMessage(document, BindRoot(document, "Message"));
}

TXMLMessage NewMessageDocument() {
    XmlDocumentPtr document = NewXmlDocument("Message");
    return TXMLMessage(document, document->root());
}

void SetParam(TXMLMessage message, const QString& name, const QString& value) {
    TXMLParamList params = message.Param();
    for (int i = 0; i < params.Count(); ++i) {
        TXMLParam param = params[i];
        if (param.NAME() == name) {
            param.Set_VALUE(value);
            return;
        }
    }
    TXMLParam param = params.Add();
    param.Set_NAME(name);
    param.Set_VALUE(value);
}

TIMessage::TIMessage() {
    m_entryName = QLatin1String(MessageEntryName);
}

TIMessage::TIMessage(qint32 id, const QString& text) : TIMessage() {
    m_message = NewMessageDocument();
    m_document = m_message.ownerDocument();
    m_message.Set_ID(id);
    m_message.Set_TEXT(text);
}

TIMessage::TIMessage(qint32 id, const QStringList& lines, const QString& text)
    : TIMessage(id, text) {
    TXMLParamList params = m_message.Param();
    for (const QString& line : lines) {
        TXMLParam param = params.Add();
        const qsizetype split = line.indexOf(QLatin1Char('='));
        param.Set_NAME(split < 0 ? QString() : line.left(split));
        param.Set_VALUE(split < 0 ? line : line.mid(split + 1));
    }
}

static QStringList decodeWindows1250(const QByteArrayList& lines) {
    QStringList decoded;
    decoded.reserve(lines.size());
    for (const QByteArray& line : lines) {
        QStringDecoder decoder("windows-1250");
        decoded.append(decoder.decode(line));
    }
    return decoded;
}

TIMessage::TIMessage(qint32 id, const QByteArrayList& lines, const QString& text)
    : TIMessage(id, decodeWindows1250(lines), text) {}

TISendXML::TISendXML(XmlDocumentPtr document) {
    m_document = std::move(document);
    const QString fileName = m_document ? m_document->fileName() : QString();
    m_entryName = fileName.isEmpty() ? QLatin1String(DefaultEntryName) : fileName;
}

} // namespace protocol
