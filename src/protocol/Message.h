#pragma once

// The transport of protocol documents (each one a length-prefixed block holding a
// one-entry ZIP archive of the XML text) and the Message document, the control
// channel: every request and every reply.

#include "protocol/XmlBinding.h"
#include "protocol/XmlDocument.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace protocol {

class TcpConnection;

inline constexpr const char* MessageEntryName = "message.xml";
inline constexpr const char* DefaultEntryName = "file.xml";

// A Message is a few lines of text: one that would inflate beyond this is
// refused before it is inflated, whatever the connection allows data documents.
inline constexpr qint64 MaxMessageEntrySize = qint64(1) << 20;
// The archive of such a Message even when stored uncompressed, with its headers.
inline constexpr qint64 MaxMessageBlockSize = MaxMessageEntrySize + (qint64(64) << 10);

// One document to send or receive; lives for one exchange.
class TXMLData {
public:
    virtual ~TXMLData() = default;

    // Writes the document as one block: 4-byte big-endian archive length, then the
    // archive with one entry named EntryName (Deflate, level 6).
    virtual void Send(TcpConnection& connection);
    // Reads one block, unpacks entry 0, parses it and keeps the new document.
    // With SetKeepsText, a data document is kept as its text instead (Text) and
    // the result is null; a Message is parsed all the same.
    virtual XmlDocumentPtr Receive(TcpConnection& connection);

    void SetKeepsText(bool keeps) { m_keepsText = keeps; }
    // The text of the last received data document when SetKeepsText was set.
    const XmlTextPtr& Text() const { return m_text; }

    // The last received entry was a Message ("message.xml", case-sensitive).
    bool IsMessage() const { return m_receivedEntryName == QLatin1String(MessageEntryName); }
    const QString& ReceivedEntryName() const { return m_receivedEntryName; }
    const QString& EntryName() const { return m_entryName; }
    const XmlDocumentPtr& Document() const { return m_document; }

protected:
    TXMLData() = default;
    virtual bool isMessageObject() const { return false; }

    XmlDocumentPtr m_document;
    XmlTextPtr m_text;
    QString m_entryName;
    QString m_receivedEntryName;
    bool m_keepsText = false;
};

class TXMLParam : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString NAME() const { return childText("NAME"); }
    QString VALUE() const { return childText("VALUE"); }
    void Set_NAME(const QString& value) { setChildText("NAME", value); }
    void Set_VALUE(const QString& value) { setChildText("VALUE", value); }
};

class TXMLParamList : public TXMLNodeList<TXMLParam> {
public:
    TXMLParamList(XmlDocumentPtr document, pugi::xml_node message)
        : TXMLNodeList(std::move(document), message, "Param") {}
};

// The typed view of a Message document: ID, TEXT and the Param list.
class TXMLMessage : public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    // Missing, empty or not an integer: ConversionError.
    qint32 ID() const { return qint32(childInteger("ID")); }
    QString TEXT() const { return childText("TEXT"); }
    TXMLParamList Param() const { return TXMLParamList(m_document, m_node); }
    void Set_ID(qint32 value) { setChildInteger("ID", value); }
    void Set_TEXT(const QString& value) { setChildText("TEXT", value); }
};
using IXMLMessage = TXMLMessage;

// The Message view of a document; one without a root gets an empty Message root,
// a root of another name fails.
TXMLMessage BindMessage(const XmlDocumentPtr& document);
// A new document (version "1.0") with an empty Message root.
TXMLMessage NewMessageDocument();
// Sets VALUE of the first Param named exactly `name`, or appends one.
void SetParam(TXMLMessage message, const QString& name, const QString& value);

class TIMessage : public TXMLData {
public:
    // Empty: only to Receive a Message, viewed afterwards with BindMessage.
    TIMessage();
    TIMessage(qint32 id, const QString& text);
    // Adds one Param per "name=value" line, split at the first "="; a line
    // without "=" gives an empty NAME. The 8-bit lines are Windows-1250 text.
    TIMessage(qint32 id, const QByteArrayList& lines, const QString& text);
    TIMessage(qint32 id, const QStringList& lines, const QString& text);

    // The typed view of the document built by the constructor (not set by Receive).
    TXMLMessage& Message() { return m_message; }
    const TXMLMessage& Message() const { return m_message; }

protected:
    bool isMessageObject() const override { return true; }

private:
    TXMLMessage m_message;
};

// Sends an existing document (shared, not copied) after a Message.
class TISendXML : public TXMLData {
public:
    explicit TISendXML(XmlDocumentPtr document);
};

// Receives a data document after a reply Message.
class TIXML : public TXMLData {
public:
    TIXML() = default;
};

} // namespace protocol
