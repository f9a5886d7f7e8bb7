/*
 * Implements the shared bookkeeping of HandlerContext: the caption, the two gauges, the stage and
 * the count of handled failures. Each change ends in the ProgressChanged or StageBegan hook, and
 * some changes also call ProcessPendingEvents so that a window stays responsive. Also here are the
 * colour and text format of a log line, and the RecordingHandlerContext, which keeps lines,
 * captions and counters in plain members for later inspection.
 */
#include "sync/HandlerContext.h"

#include "util/UserMessages.h"

#include <algorithm>

namespace synchro {

LogColour ColourOf(LogKind kind) {
    switch (kind) {
    case LogKind::Normal:
        return {255, 255, 255};
    case LogKind::Refused:
        return {255, 128, 64};
    case LogKind::Error:
        return {255, 0, 0};
    case LogKind::ServerInfo:
        return {255, 255, 0};
    case LogKind::ServerInfo2:
        return {0, 255, 255};
    case LogKind::Script:
        return {208, 224, 251};
    }
    // Reached only for a value outside the named kinds; it falls back to the Normal colour.
    return {255, 255, 255};
}

QString LogLineText(const QDateTime& when, const QString& text) {
    // The year has two digits and the time is 24-hour, for example "[dd.MM.yy HH:mm:ss] text".
    return QLatin1Char('[') + when.toString(QStringLiteral("dd.MM.yy HH:mm:ss")) +
           QStringLiteral("] ") + text;
}

void HandlerContext::SetActionCaption(const QString& caption) {
    m_caption = caption;
    ProgressChanged();
    // Events are processed here too, so a new caption is painted even before any step follows it.
    ProcessPendingEvents();
}

void HandlerContext::SetStepMaximum(qint64 maximum) {
    // Only the maximum changes; the progress is set back to 0 only by ResetProgress.
    m_steps.maximum = maximum;
    ProgressChanged();
}

void HandlerContext::ReportHandledFailure(const QString& text) {
    // Counts toward the same total as ReportSkipped. This one also shows the gauges and then a
    // user message, whereas a skip only writes a Refused log line.
    ++m_handledFailures;
    ShowProgress();
    Messages().error(text);
}

void HandlerContext::ReportSkipped(const QString& text) {
    ++m_handledFailures;
    LogLine(text, LogKind::Refused);
}

void HandlerContext::StepProgress() {
    ++m_steps.progress;
    m_stepsCounted = true;
    // The update is throttled. With a maximum of 100, step 1 and step 100 are always shown, while
    // steps 2 to 99 are shown only when the timer has not started or 15 ms have passed. If the
    // maximum was never set (0), every step is shown.
    if (m_steps.progress > 1 && m_steps.progress < m_steps.maximum && m_stepsShown.isValid() &&
        !m_stepsShown.hasExpired(ProgressIntervalMs))
        return;
    m_stepsShown.start();
    ProgressChanged();
    ProcessPendingEvents();
}

void HandlerContext::BeginStage(const QString& stage) {
    m_stage = stage;
    StageBegan();
}

void HandlerContext::ResetProgress() {
    m_stage.clear();
    m_steps.progress = 0;
    m_transfer.progress = 0;
    m_stepsCounted = false;
    // Invalidating the timer makes the first step after a reset show at once. The maximums, the
    // caption and the failure count are left as they were.
    m_stepsShown.invalidate();
    ProgressChanged();
}

QString HandlerContext::StepsText() const {
    if (!m_stepsCounted)
        return QStringLiteral("0/0");
    return QStringLiteral("%1/%2").arg(m_steps.progress).arg(m_steps.maximum);
}

void HandlerContext::TransferBegins(qint64 totalBytes) {
    m_transfer.maximum = totalBytes;
    ProgressChanged();
}

void HandlerContext::TransferAdvanced(qint64 bytes) {
    m_transfer.progress = bytes;
    ProgressChanged();
    ProcessPendingEvents();
}

QString HandlerContext::TransferText() const {
    // Integer division truncates: 1500 of 10240 bytes reads "1/10 kB".
    return QStringLiteral("%1/%2 kB").arg(m_transfer.progress / 1024).arg(m_transfer.maximum / 1024);
}

void RecordingHandlerContext::LogLine(const QString& text, LogKind kind, LogStyle style) {
    lines.push_back(Line{text, kind, style});
}

void RecordingHandlerContext::ClearLog() {
    lines.clear();
    ++logCleared;
}

QStringList RecordingHandlerContext::texts() const {
    QStringList out;
    for (const Line& line : lines)
        out << line.text;
    return out;
}

const RecordingHandlerContext::Line* RecordingHandlerContext::find(const QString& text) const {
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const Line& line) { return line.text == text; });
    // The pointer refers into lines and is invalidated by any later LogLine or ClearLog.
    return it == lines.end() ? nullptr : &*it;
}

void RecordingHandlerContext::ProgressChanged() {
    // A caption is recorded only when it differs from the last one, and an empty caption is never
    // the first entry. The sequence "", "A", "A", "" records ["A", ""].
    if (captions.isEmpty() || captions.last() != ActionCaption())
        if (!ActionCaption().isEmpty() || !captions.isEmpty())
            captions << ActionCaption();
    // Keeps the largest transfer progress seen across all repaints.
    transferPeak = std::max(transferPeak, Transfer().progress);
}

} // namespace synchro
