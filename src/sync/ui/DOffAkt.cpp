/*
 * Builds and drives the offline update dialog: a read-only path with a browse button, the source
 * and local catalog dates, a progress bar, and start and back buttons. Choosing a file hands the
 * path to OfflineUpdate::ChooseSource, which returns the source date and whether the source is
 * accepted. The start button is enabled only while OfflineUpdate reports an open source. Starting
 * runs the copy on this thread under a wait cursor with a bar painted once per percent. Closing is
 * blocked meanwhile, and failure or success is reported only once the cursor is back.
 */
#include "sync/ui/DOffAkt.h"

#include "util/ErrorBoundary.h"
#include "util/UserMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace synchro {

namespace {

const QString None = QStringLiteral("není");
const QString ChooserTitle = QStringLiteral("Výběr zdrojové databáze");

// The progress bar of the copy. The copy runs on this thread: the bar is
// painted whenever it moved by a percent, user input waits until the end.
class BarProgress : public OfflineProgress {
public:
    // The bar belongs to the dialog and outlives this object, which lives only for one run.
    explicit BarProgress(QProgressBar& bar) : m_bar(bar) {}
    void begin(int rows) override {
        m_bar.setRange(0, rows);
        m_bar.setValue(0);
        // -1 is no percent, so begin always paints the empty bar, even when the rows are zero.
        m_shown = -1;
        paint();
    }
    void step() override {
        m_bar.setValue(m_bar.value() + 1);
        paint();
    }

private:
    void paint() {
        const int maximum = m_bar.maximum();
        // The product is taken in 64 bits so value times 100 cannot overflow for a large table.
        // For example, 3 of 250 rows gives 300 / 250 = 1 percent. With no rows the bar stays at 0.
        const int percent = maximum > 0 ? int(qint64(m_bar.value()) * 100 / maximum) : 0;
        if (percent == m_shown)
            return;
        m_shown = percent;
        // User input is excluded, so clicks and keys wait until the copy ends. Only the bar and
        // other painting are handled here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QProgressBar& m_bar;
    int m_shown = -1;
};

// The wait cursor for as long as the scope lasts.
struct WaitCursor {
    // Override cursors stack, so this pushes the wait cursor and the destructor pops exactly that
    // one, also when the scope is left by an exception.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The dialog has a fixed size, a title and a close button only. m_chooseFile defaults to the
// program's file dialog and can be replaced through SetFileChooser.
TDOffAkt::TDOffAkt(const widgets::WindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_update(*context.database, context.changes),
      m_chooseFile([this] { return ChooseSourceFile(this); }) {
    setObjectName(QStringLiteral("DOffAkt"));
    setWindowTitle(QStringLiteral("Offline aktualizace"));

    auto* heading = new QLabel(QStringLiteral("Ofline aktualizace sortimentu ze zdrojové databáze"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("EditZdroj"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(360);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("BtnZdroj"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(ChooserTitle);
    m_sourceDate = new QLabel(None, this);
    m_sourceDate->setObjectName(QStringLiteral("LabelDatumZdroj"));
    m_localDate = new QLabel(None, this);
    m_localDate->setObjectName(QStringLiteral("LabelDatumAkt"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Zdrojová databáze:"), this), 0, 0);
    grid->addLayout(pathRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Datum aktualizace zdrojové databáze:"), this), 1, 0);
    grid->addWidget(m_sourceDate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Datum aktualizace aktuální databáze:"), this), 2, 0);
    grid->addWidget(m_localDate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Průběh:"), this), 3, 0);
    grid->addWidget(m_progress, 3, 1);

    m_start = new QPushButton(QStringLiteral("Spuštění aktualizace"), this);
    m_start->setObjectName(QStringLiteral("ActionStart"));
    m_start->setDefault(true);
    m_back = new QPushButton(QStringLiteral("Zpět"), this);
    m_back->setObjectName(QStringLiteral("BtnZpet"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_back);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // SetFixedSize makes the window take the layout's size and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border

    connect(m_browse, &QToolButton::clicked, this, [this] { ChooseSource(); });
    connect(m_start, &QPushButton::clicked, this, [this] { StartUpdate(); });
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);

    // The local date is shown first. updateState then enables the start button only if
    // OfflineUpdate already reports an open source.
    showLocalDate();
    updateState();
}

TDOffAkt::~TDOffAkt() = default;

void TDOffAkt::SetUpSourceFileDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(ChooserTitle);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Three filters, one per database file extension.
    dialog.setNameFilters({QStringLiteral("IB/FB database (*.fbd)"), QStringLiteral("IB/FB database (*.gdb)"),
                           QStringLiteral("IB/FB database (*.fdb)")});
}

QString TDOffAkt::ChooseSourceFile(QWidget* parent) {
    QFileDialog dialog(parent);
    SetUpSourceFileDialog(dialog);
    // A cancel and an empty selection both give an empty text, which ChooseSource takes as no
    // choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void TDOffAkt::showLocalDate() {
    util::RunGuarded([this] {
        const QString date = m_update.LocalDate();
        // LocalDate gives the text "null" when there is no local date, and that shows as "není".
        m_localDate->setText(date == QLatin1String("null") ? None : date);
    });
}

void TDOffAkt::reject() {
    // Escape, the back button and the window's close button all end up here, so none of them
    // closes the dialog while the copy runs.
    if (!m_running)
        QDialog::reject();
}

void TDOffAkt::updateState() {
    m_start->setEnabled(m_update.SourceOpen());
}

void TDOffAkt::ChooseSource() {
    const QString path = m_chooseFile();
    if (path.isEmpty())
        return;
    m_path->setText(path);
    // The date of an earlier source is cleared before the new one is opened, so a failing open
    // cannot leave a stale date beside the new path.
    m_sourceDate->setText(None);
    util::RunGuarded([&] {
        const OfflineUpdate::Choice choice = m_update.ChooseSource(path);
        // The source date is shown even for a refused source, so the user can compare it with the
        // local date.
        if (!choice.sourceDate.isEmpty())
            m_sourceDate->setText(choice.sourceDate);
        if (!choice.accepted)
            util::userMessages().warning(choice.refusal);
    });
    // Runs whatever happened above, so the start button follows whether a source is open now.
    updateState();
}

void TDOffAkt::StartUpdate() {
    if (!m_update.SourceOpen())
        return;
    // The message comes after the wait cursor has gone.
    QString failure;
    {
        // m_running is true for this block only and is reset when it ends, also after an
        // exception, so reject works again afterwards.
        const QScopedValueRollback running(m_running, true);
        // Destroyed in reverse order: the bar helper first, then the cursor, then m_running. All
        // three are gone before any message below.
        WaitCursor wait;
        BarProgress progress(*m_progress);
        try {
            m_update.Run(progress);
        } catch (const std::exception& error) {
            failure = util::ErrorText(error);
        } catch (...) {
            failure = QStringLiteral("Neočekávaná chyba.");
        }
    }
    updateState();
    if (!failure.isEmpty()) {
        util::userMessages().error(failure);
        return;
    }
    // The local date is read again only after a successful copy.
    showLocalDate();
    util::userMessages().information(QStringLiteral("Offline aktualizace byla úspěšně provedena."));
}

} // namespace synchro
