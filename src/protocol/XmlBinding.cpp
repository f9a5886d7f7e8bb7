#include "protocol/XmlBinding.h"

#include "protocol/ProtocolError.h"
#include "util/ProgramValues.h"

#include <cmath>
#include <cstring>

namespace protocol {

namespace {

QString fieldName(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node ? node.name() : "?") + QLatin1Char('.') + QString::fromUtf8(name);
}

// A list of many entries reads several numbers from each: the field's name for
// the error text is made only when the text does not convert.
qint64 fieldInteger(const QString& text, const pugi::xml_node& node, const char* name, qint64 min,
                    qint64 max) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (ok && value >= min && value <= max)
        return value;
    return ToInteger(text, fieldName(node, name), min, max);
}

} // namespace

qint64 ToInteger(const QString& text, const QString& what, qint64 min, qint64 max) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < min || value > max) {
        throw ConversionError(
            QStringLiteral("'%1' is not a valid integer value (%2).").arg(text, what));
    }
    return value;
}

double ToDecimal(const QString& text, const QString& what) {
    double value = 0;
    if (!util::AppFormatSettings().parseFloat(text, &value) || !std::isfinite(value)) {
        throw ConversionError(
            QStringLiteral("'%1' is not a valid floating point value (%2).").arg(text, what));
    }
    return value;
}

QDateTime ToDateTime(const QString& text, const QString& what) {
    QDateTime value = util::AppFormatSettings().parseDateTime(text);
    if (!value.isValid()) {
        // The shorter forms the local database reads as well: one-digit day, month,
        // hour ("1.2.2024 9:05:00").
        const QString trimmed = text.trimmed();
        for (const char* format : {"d.M.yyyy h:m:s", "d.M.yyyy h:m"}) {
            value = QDateTime::fromString(trimmed, QLatin1String(format));
            if (value.isValid())
                return value;
        }
        const QDate date = QDate::fromString(trimmed, QStringLiteral("d.M.yyyy"));
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
        throw ConversionError(QStringLiteral("'%1' is not a valid date (%2).").arg(text, what));
    }
    return value;
}

QString ElementText(const pugi::xml_node& element) {
    // Text may come in several pieces: around a comment, or split by CDATA sections.
    // Nearly always there is one, which is read without joining. In a received
    // document the first piece is the element's own value (see ParseXmlOwnedBuffer).
    const char* first = nullptr;
    if (*element.value())
        first = element.value();
    std::string joined;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type != pugi::node_pcdata && type != pugi::node_cdata)
            continue;
        if (!first) {
            first = child.value();
            continue;
        }
        if (joined.empty())
            joined = first;
        joined += child.value();
    }
    if (!joined.empty())
        return QString::fromUtf8(joined.data(), qsizetype(joined.size()));
    return QString::fromUtf8(first ? first : "");
}

pugi::xml_node TXMLNode::ensureNode() const {
    if (!m_node && m_name) {
        pugi::xml_node parent = m_parent  ? m_parent
                                : m_owner ? m_owner->ensureNode()
                                          : pugi::xml_node();
        if (parent) {
            // Another view of the same section may have created it meanwhile.
            m_node = parent.child(m_name);
            if (!m_node)
                m_node = parent.append_child(m_name);
        }
    }
    return m_node;
}

QString TXMLNode::childText(const char* name) const {
    return ElementText(m_node.child(name));
}

void TXMLNode::setChildText(const char* name, const QString& value) {
    pugi::xml_node parent = ensureNode();
    pugi::xml_node child = parent.child(name);
    if (!child)
        child = parent.append_child(name);
    // The value read is every text piece of the element together, so a new value
    // replaces them all, not just the first (an element's own value is replaced by
    // the text's set()).
    for (pugi::xml_node piece = child.first_child(); piece;) {
        const pugi::xml_node next = piece.next_sibling();
        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
            child.remove_child(piece);
        piece = next;
    }
    child.text().set(value.toUtf8().constData());
}

qint64 TXMLNode::childInteger(const char* name, qint64 min, qint64 max) const {
    return fieldInteger(childText(name), m_node, name, min, max);
}

void TXMLNode::setChildInteger(const char* name, qint64 value) {
    setChildText(name, QString::number(value));
}

QString TXMLNode::attributeText(const char* name) const {
    return QString::fromUtf8(m_node.attribute(name).value());
}

void TXMLNode::setAttributeText(const char* name, const QString& value) {
    pugi::xml_node node = ensureNode();
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

qint64 TXMLNode::attributeInteger(const char* name, qint64 min, qint64 max) const {
    return fieldInteger(attributeText(name), m_node, name, min, max);
}

void TXMLNode::setAttributeInteger(const char* name, qint64 value) {
    setAttributeText(name, QString::number(value));
}

pugi::xml_node BindRoot(const XmlDocumentPtr& document, const char* rootName) {
    if (!document)
        throw ConversionError(QStringLiteral("Chybí dokument %1.").arg(rootName));
    pugi::xml_node root = document->root();
    if (!root)
        return document->dom().append_child(rootName);
    if (std::strcmp(root.name(), rootName) != 0) {
        throw ConversionError(
            QStringLiteral("Kořenem dokumentu je %1, ne %2.")
                .arg(QString::fromUtf8(root.name()), QString::fromUtf8(rootName)));
    }
    return root;
}

} // namespace protocol
