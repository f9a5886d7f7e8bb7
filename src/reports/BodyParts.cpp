/*
 * Cuts a Mustache report body around one list section by scanning its tags with a depth counter.
 * findSection finds a top-level opening tag of a given name and its matching close. SplitBody
 * applies it to the body and, for grouped lists, again inside the section to find "rows"; when the
 * grouped section is absent it tries the plain list name.
 */
#include "BodyParts.h"

namespace reports {

namespace {

// Where a section opens and closes in a Mustache text.
struct Section {
    qsizetype openStart = -1;
    qsizetype openEnd = -1;
    qsizetype closeStart = -1;
    qsizetype closeEnd = -1;
};

// The first section "{{#name}}" at the text's top level and its matching close.
Section findSection(const QString& text, const QString& name) {
    Section found;
    // Counts open sections ('#' and '^') minus closes; only tags met at depth 0 are top-level.
    int depth = 0;
    qsizetype at = 0;
    while ((at = text.indexOf(QLatin1String("{{"), at)) >= 0) {
        // A triple tag ends with "}}}", so its inner braces are not taken for the end of the tag.
        const bool triple = text.mid(at, 3) == QLatin1String("{{{");
        const qsizetype end = text.indexOf(triple ? QLatin1String("}}}") : QLatin1String("}}"),
                                           at + (triple ? 3 : 2));
        // An unterminated tag ends the scan, and the section counts as not found.
        if (end < 0)
            break;
        const qsizetype after = end + (triple ? 3 : 2);
        const QString tag = text.mid(at + 2, end - at - 2).trimmed();
        const QChar kind = tag.isEmpty() ? QChar() : tag.front();
        // The name after the sigil is trimmed, so "{{# rows }}" matches "rows".
        const QString tagName = tag.mid(1).trimmed();
        if (kind == QLatin1Char('#') || kind == QLatin1Char('^')) {
            if (depth == 0 && found.openStart < 0 && kind == QLatin1Char('#') && tagName == name) {
                found.openStart = at;
                found.openEnd = after;
            }
            ++depth;
        } else if (kind == QLatin1Char('/')) {
            --depth;
            // The close must bring the depth back to 0 and carry the same name, so a same-named
            // section nested inside is skipped.
            if (depth == 0 && found.openStart >= 0 && found.closeStart < 0 && tagName == name) {
                found.closeStart = at;
                found.closeEnd = after;
                return found;
            }
        }
        at = after;
    }
    // All offsets stay -1 here; callers test closeStart.
    return Section();
}

} // namespace

BodyParts SplitBody(const QString& body, const QString& list, bool grouped) {
    BodyParts parts;
    const Section outer =
        findSection(body, grouped ? list + QStringLiteral("_groups") : list);
    // A missing grouped section falls back to the plain one, whose parts then have grouped false;
    // a missing plain section returns found false.
    if (outer.closeStart < 0)
        return grouped ? SplitBody(body, list, false) : parts;
    const QString inner = body.mid(outer.openEnd, outer.closeStart - outer.openEnd);
    if (grouped) {
        // The offsets of `rows` are relative to `inner`, not to `body`.
        const Section rows = findSection(inner, QStringLiteral("rows"));
        if (rows.closeStart < 0)
            return parts;
        // For "H{{#x_groups}}G{{#rows}}R{{/rows}}C{{/x_groups}}T" this yields head "H", groupOpen
        // "G", row "R", groupClose "C" and tail "T".
        parts.groupOpen = inner.left(rows.openStart);
        parts.row = inner.mid(rows.openEnd, rows.closeStart - rows.openEnd);
        parts.groupClose = inner.mid(rows.closeEnd);
    } else {
        parts.row = inner;
    }
    parts.found = true;
    parts.grouped = grouped;
    parts.head = body.left(outer.openStart);
    parts.tail = body.mid(outer.closeEnd);
    return parts;
}

} // namespace reports
