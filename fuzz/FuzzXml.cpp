// The XML reader and the typed views of every document root: the text of an
// entry as it comes out of the archive.

#include "DocumentWalk.h"
#include "protocol/ProtocolError.h"
#include "protocol/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    protocol::XmlDocumentPtr document;
    try {
        document =
            protocol::ParseXmlDocument(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const protocol::BlockError&) {
        return 0;
    }
    try {
        fuzzing::WalkDocument(document);
    } catch (const protocol::ConversionError&) {
        // a root the views refuse
    }
    // What the program writes of a document it read reads back the same.
    const std::string text = document->toText();
    const std::string again = protocol::ParseXmlDocument(text)->toText();
    if (again != text)
        std::abort();
    return 0;
}
