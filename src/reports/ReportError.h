#pragma once

#include <QString>
#include <stdexcept>

namespace reports {

// A report that cannot be loaded, filled or rendered: a malformed template (the
// text names the file and line), a variable the template does not know or that
// has no value, a query the database refuses, a body that does not render, an
// export that cannot be written.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace reports
