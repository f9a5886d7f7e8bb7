/*
 * Keeps the program-wide message sink as a pointer that starts at a console instance and can be
 * swapped, and implements the console sink and the recording sink used by tests and unattended
 * runs.
 */
#include "UserMessages.h"

#include <cstdio>

namespace util {

namespace {
ConsoleUserMessages g_console;
UserMessages* g_current = &g_console;
} // namespace

UserMessages& userMessages() {
    return *g_current;
}

void setUserMessages(UserMessages* messages) {
    // Null restores the console sink, so userMessages() never dereferences a null pointer.
    g_current = messages ? messages : &g_console;
}

UserMessages::Answer ConsoleUserMessages::show(Icon icon, const QString& text, Buttons buttons) {
    QString shown = text;
    // A "\r" in message texts stands for a line break, so it becomes "\n" before being written.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const char* prefix = icon == Icon::Error ? "error: " : icon == Icon::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%s\n", prefix, shown.toUtf8().constData());
    return IsQuestion(buttons) ? Answer::No : Answer::Ok;
}

UserMessages::Answer RecordingUserMessages::show(Icon icon, const QString& text, Buttons buttons) {
    return showDetailed(icon, text, buttons, QString());
}

UserMessages::Answer RecordingUserMessages::showDetailed(Icon icon, const QString& text,
                                                         Buttons buttons, const QString& details) {
    m_shown.push_back({icon, text, buttons, details});
    // An Ok-only message takes no queued answer, so the queued answers line up with questions
    // alone.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.empty())
        return Answer::No;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList RecordingUserMessages::texts() const {
    QStringList list;
    for (const Shown& s : m_shown)
        list << s.text;
    return list;
}

} // namespace util
