#pragma once

// A report body cut around the section that walks its long list, so that the
// list can be rendered row by row while it is read:
//   head {{#list_groups}} groupOpen {{#rows}} row {{/rows}} groupClose {{/list_groups}} tail
// or, for a list walked without groups,
//   head {{#list}} row {{/list}} tail

#include <QString>

namespace reports {

struct BodyParts {
    bool found = false; // false: the list's section is not at the top of the body
    bool grouped = false;
    QString head;
    QString groupOpen;
    QString row;
    QString groupClose;
    QString tail;
};

// Cuts `body` at the first top-level section "{{#<list>_groups}}" (when
// `grouped`) or "{{#<list>}}"; a grouped section must hold "{{#rows}}" at its
// own top level.
BodyParts SplitBody(const QString& body, const QString& list, bool grouped);

} // namespace reports
