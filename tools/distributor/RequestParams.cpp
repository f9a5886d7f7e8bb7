/*
 * Reads named Params from a request Message. ParamValue scans the Param list in order and returns
 * the first exact name match. ParseRequestDate turns such a value into a RequestDate and keeps a
 * missing or null date ("since" empty, valid) apart from one the format settings cannot parse
 * (invalid).
 */
#include "distributor/RequestParams.h"

#include "util/ProgramValues.h"

namespace distributor {

std::optional<QString> ParamValue(const protocol::TXMLMessage& request, const QString& name) {
    const protocol::TXMLParamList params = request.Param();
    for (int i = 0; i < params.Count(); ++i) {
        if (params[i].NAME() == name)
            return params[i].VALUE();
    }
    return std::nullopt;
}

RequestDate ParseRequestDate(const std::optional<QString>& value) {
    if (!value)
        return {};
    QString text = value->trimmed();
    if (text == QLatin1String("null"))
        return {};
    // Quotes are stripped only when both ends carry one; a lone quote is handed to the parser as
    // it is.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        text = text.mid(1, text.size() - 2);
    const QDateTime date = util::AppFormatSettings().parseDateTime(text);
    if (!date.isValid())
        return {false, std::nullopt};
    return {true, date.toSecsSinceEpoch()};
}

} // namespace distributor
