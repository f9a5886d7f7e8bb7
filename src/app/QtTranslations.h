#pragma once

namespace app {

// Qt's own texts in Czech: the standard buttons ("Ano", "Ne", "Storno") and
// the file, print and colour dialogs. The translations come with the system's
// Qt (package qt6-translations-l10n); without them Qt's English stays and the
// program still runs. Returns whether they were loaded. Call once the
// application object exists; later calls change nothing.
bool InstallQtCzechTranslations();

} // namespace app
