#pragma once

// Pictures of windows, numbered in the order they were taken.

#include <QString>
#include <QStringList>

class QWidget;

class ScreenShots {
public:
    // Numbers on after the pictures already in the folder.
    explicit ScreenShots(QString folder);

    // Saves what `window` shows as NN-name.png; false when it could not be written.
    bool Save(QWidget& window, const QString& name);
    const QStringList& Saved() const { return m_saved; }
    int Failures() const { return m_failures; }

private:
    QString m_folder;
    QStringList m_saved;
    int m_failures = 0;
    int m_first = 1;
};
