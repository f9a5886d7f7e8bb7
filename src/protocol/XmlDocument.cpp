#include "protocol/XmlDocument.h"

#include "protocol/ProtocolError.h"

#include <QStringDecoder>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace protocol {

namespace {

struct CountingWriter : pugi::xml_writer {
    size_t size = 0;
    void write(const void*, size_t bytes) override { size += bytes; }
};

struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& target) : out(target) {}
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// The value of the encoding pseudo-attribute of an XML declaration at the very
// start of an 8-bit text; none when there is no declaration or it names none.
// A text that starts with a byte-order mark, or in UTF-16 or UTF-32, has no such
// 8-bit declaration: the XML reader recognises those itself.
std::optional<QByteArray> declaredEncoding(const char* data, size_t size) {
    static constexpr char Start[] = "<?xml";
    constexpr size_t StartLength = sizeof Start - 1;
    if (size <= StartLength || std::memcmp(data, Start, StartLength) != 0)
        return {};
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // "<?xml-stylesheet ...?>" and the like are processing instructions, not a declaration.
    if (!isSpace(data[StartLength]))
        return {};
    // A declaration is short; one that does not end soon is left to the XML reader.
    const size_t limit = std::min<size_t>(size, 1024);
    size_t end = StartLength;
    while (end + 1 < limit && !(data[end] == '?' && data[end + 1] == '>'))
        ++end;
    if (end + 1 >= limit)
        return {};
    static constexpr char Name[] = "encoding";
    constexpr size_t NameLength = sizeof Name - 1;
    for (size_t i = StartLength; i + NameLength <= end; ++i) {
        if (!isSpace(data[i - 1]) || std::memcmp(data + i, Name, NameLength) != 0)
            continue;
        size_t p = i + NameLength;
        while (p < end && isSpace(data[p]))
            ++p;
        if (p >= end || data[p] != '=')
            continue;
        ++p;
        while (p < end && isSpace(data[p]))
            ++p;
        if (p >= end || (data[p] != '"' && data[p] != '\''))
            continue;
        const char quote = data[p++];
        const size_t valueStart = p;
        while (p < end && data[p] != quote)
            ++p;
        if (p >= end)
            return {};
        return QByteArray(data + valueStart, qsizetype(p - valueStart)).trimmed();
    }
    return std::nullopt;
}

bool isOneOf(const QByteArray& name, std::initializer_list<const char*> names) {
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

// UTF-8 forms of the 256 bytes of a single-byte code page, so that a large
// document is converted in one pass without an intermediate UTF-16 copy. Bytes the
// code page leaves undefined read as U+FFFD, which the lenient fitting of server
// values turns into "?" like any other odd character.
class SingleByteTable {
public:
    explicit SingleByteTable(const char* codec) {
        QStringDecoder decoder(codec);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QString ch = decoder(QByteArrayView(&byte, 1));
            if (ch.size() != 1)
                ch = QString(QChar::ReplacementCharacter);
            const QByteArray utf8 = ch.toUtf8();
            m_length[size_t(b)] = quint8(utf8.size());
            std::memcpy(m_utf8[size_t(b)].data(), utf8.constData(), size_t(utf8.size()));
        }
    }

    // A new UTF-8 buffer from malloc, its size in *outSize.
    void* toUtf8(const unsigned char* data, size_t size, size_t* outSize) const {
        size_t total = 0;
        for (size_t i = 0; i < size; ++i)
            total += m_length[data[i]];
        char* out = static_cast<char*>(std::malloc(total ? total : 1));
        if (!out)
            throw BlockError(QStringLiteral("Na přijatý dokument XML nestačí paměť."));
        char* p = out;
        for (size_t i = 0; i < size; ++i) {
            const size_t n = m_length[data[i]];
            std::memcpy(p, m_utf8[data[i]].data(), n);
            p += n;
        }
        *outSize = total;
        return out;
    }

private:
    std::array<std::array<char, 4>, 256> m_utf8{};
    std::array<quint8, 256> m_length{};
};

const SingleByteTable& windows1250() {
    static const SingleByteTable table("windows-1250");
    return table;
}

const SingleByteTable& iso8859_2() {
    static const SingleByteTable table("ISO-8859-2");
    return table;
}

struct MallocFreer {
    void operator()(void* data) const { std::free(data); }
};

// The text converted from the encoding its declaration names into a new UTF-8
// buffer from malloc; null when it is to be read as it is: no declaration, or
// UTF-8 (of which ASCII is a part).
void* transcodeDeclared(const char* data, size_t size, size_t* outSize) {
    const std::optional<QByteArray> found = declaredEncoding(data, size);
    if (!found)
        return nullptr;
    const QByteArray& declared = *found;
    const QByteArray name = declared.toLower();
    if (isOneOf(name, {"utf-8", "utf8", "us-ascii", "ascii"}))
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (isOneOf(name, {"windows-1250", "cp1250", "x-cp1250", "cp-1250"}))
        return windows1250().toUtf8(bytes, size, outSize);
    if (isOneOf(name, {"iso-8859-2", "iso8859-2", "iso_8859-2", "latin2", "l2"}))
        return iso8859_2().toUtf8(bytes, size, outSize);
    const QString shown = QString::fromLatin1(declared.left(60));
    // A text whose declaration could be read byte by byte is not in a wide encoding.
    if (name.startsWith("utf-16") || name.startsWith("utf-32") || name.startsWith("ucs")) {
        throw BlockError(QStringLiteral("Přijatý dokument XML uvádí kódování %1, "
                                        "ale je psán v 8bitových znacích.")
                             .arg(shown));
    }
    QStringDecoder decoder(declared.constData());
    if (declared.isEmpty() || !decoder.isValid()) {
        throw BlockError(
            QStringLiteral("Přijatý dokument XML je v kódování %1, které "
                           "program neumí přečíst.")
                .arg(shown));
    }
    const QByteArray utf8 = QString(decoder.decode(QByteArrayView(data, qsizetype(size)))).toUtf8();
    void* out = std::malloc(utf8.size() ? size_t(utf8.size()) : 1);
    if (!out)
        throw BlockError(QStringLiteral("Na přijatý dokument XML nestačí paměť."));
    std::memcpy(out, utf8.constData(), size_t(utf8.size()));
    *outSize = size_t(utf8.size());
    return out;
}

} // namespace

std::string XmlDocument::toText() const {
    // format_raw keeps the text small; the declaration pugixml writes is <?xml version="1.0"?>.
    // Measuring first lets a large document be written without regrowing the text.
    CountingWriter counter;
    m_dom.save(counter, "", pugi::format_raw, pugi::encoding_utf8);
    std::string text;
    text.reserve(counter.size);
    StringWriter writer(text);
    m_dom.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

XmlDocumentPtr NewXmlDocument(const char* rootName) {
    auto document = std::make_shared<XmlDocument>();
    if (rootName)
        document->dom().append_child(rootName);
    return document;
}

XmlDocumentPtr ParseXmlOwnedBuffer(void* buffer, size_t size) {
    std::unique_ptr<void, MallocFreer> owned(buffer);
    auto document = std::make_shared<XmlDocument>();
    // The reader knows UTF-8, UTF-16, UTF-32 and Latin-1 by itself; a text in
    // another declared encoding is converted to UTF-8 first.
    pugi::xml_encoding encoding = pugi::encoding_auto;
    size_t utf8Size = 0;
    if (void* utf8 = transcodeDeclared(static_cast<const char*>(buffer), size, &utf8Size)) {
        owned.reset(utf8);
        size = utf8Size;
        encoding = pugi::encoding_utf8;
    }
    // An element's text is kept as the element's own value rather than as a node
    // of its own: a catalog of 100 000 goods has millions of such texts, and
    // this halves the memory of its tree. The text reads and writes the same.
    pugi::xml_parse_result result = document->dom().load_buffer_inplace_own(
        owned.release(), size, pugi::parse_default | pugi::parse_embed_pcdata, encoding);
    if (!result) {
        throw BlockError(
            QStringLiteral("Přijatý dokument XML je poškozený: %1 na pozici %2.")
                .arg(QString::fromUtf8(result.description()))
                .arg(qint64(result.offset)));
    }
    if (!document->root())
        throw BlockError(QStringLiteral("Přijatý dokument XML nemá kořenový prvek."));
    return document;
}

XmlText::~XmlText() {
    std::free(m_data);
}

XmlTextPtr TakeXmlText(void* buffer, size_t size) {
    std::unique_ptr<void, MallocFreer> owned(buffer);
    const auto* data = static_cast<const char*>(buffer);
    // Wide texts have no 8-bit declaration; their byte-order mark, or the zero
    // bytes around the first "<", tell them.
    const std::optional<QStringConverter::Encoding> detected =
        QStringConverter::encodingForData(QByteArrayView(data, qsizetype(size)), u'<');
    size_t utf8Size = 0;
    if (detected && *detected != QStringConverter::Utf8 && *detected != QStringConverter::Latin1 &&
        *detected != QStringConverter::System) {
        QStringDecoder decoder(*detected);
        QByteArray utf8 = QString(decoder.decode(QByteArrayView(data, qsizetype(size)))).toUtf8();
        owned.reset();
        void* out = std::malloc(utf8.size() ? size_t(utf8.size()) : 1);
        if (!out)
            throw BlockError(QStringLiteral("Na přijatý dokument XML nestačí paměť."));
        std::memcpy(out, utf8.constData(), size_t(utf8.size()));
        owned.reset(out);
        size = size_t(utf8.size());
    } else if (void* utf8 = transcodeDeclared(data, size, &utf8Size)) {
        owned.reset(utf8);
        size = utf8Size;
    }
    auto text = std::make_shared<XmlText>(owned.get(), size);
    owned.release();
    return text;
}

XmlDocumentPtr ParseXmlDocument(const std::string& text) {
    // pugixml frees an owned buffer with its deallocator, free() by default.
    void* buffer = std::malloc(text.size() ? text.size() : 1);
    if (!buffer)
        throw BlockError(QStringLiteral("Na přijatý dokument XML nestačí paměť."));
    std::memcpy(buffer, text.data(), text.size());
    return ParseXmlOwnedBuffer(buffer, text.size());
}

} // namespace protocol
