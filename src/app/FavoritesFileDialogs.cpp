/*
 * Implements the two favourites dialogs with QFileDialog. Each runs modally over the active window
 * and returns the chosen path, or an empty string.
 */
#include "app/FavoritesFileDialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace app {

namespace {

const QString Suffix = QStringLiteral("fav");

QString saveFile(const QString& proposedName) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(Suffix); // asks before an existing file is replaced
    dialog.selectFile(proposedName);
    // A dialog that is accepted with no selection also counts as cancelled, so callers only have
    // to test for an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString openFile() {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Suffix);
    // Files of other systems may carry the extension in capitals.
    dialog.setNameFilter(QStringLiteral("DUO Favorite files (*.fav *.FAV)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

FavoritesDialogs StandardFavoritesDialogs() {
    // Plain functions convert directly to the std::function members.
    return {saveFile, openFile};
}

} // namespace app
