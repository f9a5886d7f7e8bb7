#include "protocol/XmlOutline.h"

#include "protocol/ProtocolError.h"

#include <algorithm>
#include <cstring>
#include <expat.h>
#include <memory>

namespace protocol {

namespace {

// The text goes to the reader in slices of this size: the reader copies what it
// is given into its own buffer, which so stays small.
constexpr size_t SliceSize = 256 * 1024;

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

struct ParserFreer {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

// The reader's state while it goes through the text: the open elements, and
// for those on the way to a list's container which of its sections was met.
class XmlOutlineReader {
public:
    XmlOutlineReader(XmlOutline& outline, int entriesPerPiece)
        : m_outline(outline), m_entriesPerPiece(entriesPerPiece < 1 ? 1 : entriesPerPiece) {
        m_steps.push_back(Step{}); // the root element
        for (size_t list = 0; list < outline.m_lists.size(); ++list) {
            int step = 0;
            for (const std::string& name : splitPath(outline.m_lists[list].where.path)) {
                int next = -1;
                for (int child : m_steps[size_t(step)].children)
                    if (m_steps[size_t(child)].name == name)
                        next = child;
                if (next < 0) {
                    next = int(m_steps.size());
                    m_steps.push_back(Step{name, {}, {}});
                    m_steps[size_t(step)].children.push_back(next);
                }
                step = next;
            }
            m_steps[size_t(step)].lists.push_back(int(list));
        }
    }

    void read(const XmlText& text, const std::function<void()>& idle) {
        std::unique_ptr<XML_ParserStruct, ParserFreer> parser(XML_ParserCreate("UTF-8"));
        if (!parser)
            throw BlockError(QStringLiteral("Na přijatý dokument XML nestačí paměť."));
        m_parser = parser.get();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlOutlineReader::onStart, &XmlOutlineReader::onEnd);
        XML_SetEntityDeclHandler(m_parser, &XmlOutlineReader::onEntityDeclaration);
        size_t done = 0;
        do {
            const size_t slice = std::min(SliceSize, text.size() - done);
            const bool last = done + slice == text.size();
            if (XML_Parse(m_parser, text.data() + done, int(slice), last) != XML_STATUS_OK)
                fail();
            done += slice;
            if (!last && idle)
                idle();
        } while (done < text.size());
        m_parser = nullptr;
    }

private:
    // A step on the way from the root to the lists' containers.
    struct Step {
        std::string name;
        std::vector<int> children;
        std::vector<int> lists;
    };
    // An open element.
    struct Open {
        int step = -1;              // the element is this step, or on no way to a list
        int list = -1;              // the element is an entry of this list
        size_t begin = 0;           // where its start tag begins
        std::vector<int> seenSteps; // the sections of the step already met under it
    };

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<XmlOutlineReader*>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char*) {
        static_cast<XmlOutlineReader*>(self)->end();
    }
    static void XMLCALL onEntityDeclaration(void* self, const XML_Char*, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*,
                                            const XML_Char*) {
        auto* reader = static_cast<XmlOutlineReader*>(self);
        // Entities of a document's own would read one way here and another in the
        // pieces; the server's documents declare none.
        reader->m_declaresEntities = true;
        XML_StopParser(reader->m_parser, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** attributes) {
        Open open;
        open.begin = size_t(XML_GetCurrentByteIndex(m_parser));
        if (m_open.empty()) {
            open.step = 0;
            m_outline.m_root = NewXmlDocument(name);
            pugi::xml_node root = m_outline.m_root->root();
            for (const XML_Char** attribute = attributes; *attribute; attribute += 2)
                root.append_attribute(attribute[0]).set_value(attribute[1]);
        } else {
            Open& parent = m_open.back();
            if (parent.step >= 0) {
                const Step& step = m_steps[size_t(parent.step)];
                for (const int child : step.children) {
                    if (m_steps[size_t(child)].name != name)
                        continue;
                    // Only the first section of a name counts, as for the typed views.
                    std::vector<int>& seen = parent.seenSteps;
                    if (std::find(seen.begin(), seen.end(), child) == seen.end()) {
                        seen.push_back(child);
                        open.step = child;
                    }
                }
                for (int list : step.lists)
                    if (m_outline.m_lists[size_t(list)].where.item == name)
                        open.list = list;
            }
        }
        m_open.push_back(std::move(open));
    }

    void end() {
        const int entryOf = m_open.back().list;
        const size_t begin = m_open.back().begin;
        m_open.pop_back();
        if (entryOf < 0)
            return;
        // After an end tag: where it begins plus its length. After an empty
        // element's tag the reader is already past the tag, with no length.
        const size_t end =
            size_t(XML_GetCurrentByteIndex(m_parser)) + size_t(XML_GetCurrentByteCount(m_parser));
        XmlOutline::List& list = m_outline.m_lists[size_t(entryOf)];
        if (list.pieces.empty() || list.pieces.back().count >= m_entriesPerPiece)
            list.pieces.push_back(XmlPiece{begin, end, 0});
        XmlPiece& piece = list.pieces.back();
        piece.end = end;
        ++piece.count;
        ++list.count;
    }

    [[noreturn]] void fail() {
        if (m_declaresEntities)
            throw BlockError(
                QStringLiteral("Přijatý dokument XML zavádí vlastní entity; takový dokument program nečte."));
        throw BlockError(
            QStringLiteral("Přijatý dokument XML je poškozený: %1 na pozici %2.")
                .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))))
                .arg(qint64(XML_GetCurrentByteIndex(m_parser))));
    }

    XmlOutline& m_outline;
    const int m_entriesPerPiece;
    std::vector<Step> m_steps;
    std::vector<Open> m_open;
    XML_Parser m_parser = nullptr;
    bool m_declaresEntities = false;
};

XmlOutline::XmlOutline(XmlTextPtr text, const std::vector<XmlListPath>& lists, int entriesPerPiece,
                       const std::function<void()>& idle)
    : m_text(std::move(text)) {
    if (!m_text)
        throw BlockError(QStringLiteral("Žádný dokument XML nebyl přijat."));
    for (const XmlListPath& where : lists)
        m_lists.push_back(List{where, 0, {}});
    XmlOutlineReader reader(*this, entriesPerPiece);
    reader.read(*m_text, idle);
    if (!m_root)
        throw BlockError(QStringLiteral("Přijatý dokument XML nemá kořenový prvek."));
}

const XmlOutline::List* XmlOutline::find(const std::string& path, const std::string& item) const {
    for (const List& list : m_lists)
        if (list.where.path == path && list.where.item == item)
            return &list;
    return nullptr;
}

qint64 XmlOutline::count(const std::string& path, const std::string& item) const {
    const List* list = find(path, item);
    return list ? list->count : 0;
}

const std::vector<XmlPiece>& XmlOutline::pieces(const std::string& path,
                                                const std::string& item) const {
    static const std::vector<XmlPiece> none;
    const List* list = find(path, item);
    return list ? list->pieces : none;
}

XmlDocumentPtr XmlOutline::parsePiece(const XmlPiece& piece) const {
    auto document = std::make_shared<XmlDocument>();
    if (piece.begin >= piece.end || piece.end > m_text->size())
        return document;
    // The same reading as a whole received document (see ParseXmlOwnedBuffer),
    // over a copy of just this piece.
    const pugi::xml_parse_result result = document->dom().load_buffer(
        m_text->data() + piece.begin, piece.end - piece.begin,
        pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) {
        throw BlockError(
            QStringLiteral("Přijatý dokument XML je poškozený: %1 na pozici %2.")
                .arg(QString::fromUtf8(result.description()))
                .arg(qint64(piece.begin + size_t(result.offset))));
    }
    return document;
}

} // namespace protocol
