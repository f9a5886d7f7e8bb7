#pragma once

// The newest program version the server hands out (request 12). Versions are numbered
// as the client numbers them: a.b.c.d is a*1000000 + b*10000 + c*100 + d.

#include "distributor/Answer.h"

#include <QString>
#include <optional>

namespace distributor {

// The number of "a.b.c.d"; none when it is not four numbers with b, c, d below 100.
std::optional<qint64> ParseProgramVersion(const QString& text);

class ProgramUpdate {
public:
    // Without a version or a file there is never a newer program.
    ProgramUpdate(const QString& version, const QString& filePath);

    // Code 1 when the client's version number is not lower than the newest; else the
    // ClientPrg document with the installer in Base64 and its bare file name.
    Answer answer(const QString& clientVersion) const;

private:
    QString m_version;
    std::optional<qint64> m_number;
    QString m_filePath;
};

} // namespace distributor
