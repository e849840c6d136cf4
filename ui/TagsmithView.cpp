#include "ui/TagsmithView.h"

#include "app/TagsmithDoc.h"
#include "ui/CommandIds.h"
#include "ui/MessageBoxes.h"
#include "ui/ReplaceFontDlg.h"
#include "ui/UiText.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <algorithm>

namespace {

// The edits keep 5 pixels free on either side of their text.
constexpr int kEditTextMargin = 5;

// The file a drag brings, when its first item is a local file; else empty.
QString FirstDroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

// A non-native dialog (so that the same dialog serves every desktop and can
// be answered by a test) for one PDF file; empty when cancelled.
QString AskForPdfFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& proposedPath)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(mode == QFileDialog::AcceptSave ? QStringLiteral("tagsmithSaveDialog")
                                                         : QStringLiteral("tagsmithOpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(UiText(UiString::PdfFilter));
    if (mode == QFileDialog::AcceptSave) {
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(proposedPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

CTagsmithView::CTagsmithView(CTagsmithDoc& controller, QWidget* parent)
    : QScrollArea(parent), m_controller(controller), m_content(new QWidget),
      m_instruction(new QLabel(m_content)), m_mandatoryNote(new QLabel(m_content)),
      m_banner(new QLabel(m_content))
{
    // The rows are placed by hand: the content is exactly as large as the
    // layout says, and never wider than the view.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_content);
    setAcceptDrops(true);
    // A form on the window colour, as edits are, not on the dialog colour.
    viewport()->setBackgroundRole(QPalette::Base);

    m_instruction->setTextFormat(Qt::PlainText);
    m_instruction->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_mandatoryNote->setText(UiText(UiString::MandatoryNote));
    m_mandatoryNote->setTextFormat(Qt::PlainText);
    m_mandatoryNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_mandatoryNote->hide();

    // A missing picture leaves an empty label of no size: nothing shows.
    m_banner->setPixmap(QPixmap(QStringLiteral(":/images/banner.png")));
    m_banner->resize(m_banner->pixmap().size());

    SetInstructionText(m_controller.GetState());
    LayOut();
}

// ---- Job state ----------------------------------------------------------------

void CTagsmithView::OnJobStateChanged()
{
    const JobState state = m_controller.GetState();
    // Loaded while a font job runs: the fields come anew once it ends.
    const bool loaded = state == JobState::Loaded && m_controller.IsIdleForInput();
    if (loaded)
        BuildRows();
    SetInstructionText(state);
    LayOut();
    if (!loaded)
        return;
    // The first field that can take the focus: a hidden one cannot.
    const auto first =
        std::find_if(m_rows.begin(), m_rows.end(), [this](const Row& row) { return IsShown(row); });
    if (first != m_rows.end())
        FocusEdit(*first, Qt::OtherFocusReason);
}

void CTagsmithView::SetInstructionText(JobState state)
{
    // A font job leaves the state at Loaded while it runs; the form waits
    // for it as it waits for a save.
    const bool fontJobRunning = state == JobState::Loaded && !m_controller.IsIdleForInput();
    switch (state) {
    case JobState::Idle:
        DestroyRows();
        m_instructionId = UiString::DropInvitation;
        break;
    case JobState::Loading:
        m_instructionId = UiString::Processing;
        break;
    case JobState::Loaded:
        if (fontJobRunning)
            m_instructionId = UiString::Processing;
        else
            m_instructionId = m_hasDefaults ? UiString::EnterValuesOrLeaveBlank : UiString::EnterValues;
        break;
    case JobState::Ready:
        m_instructionId = 0;
        break;
    case JobState::Branding:
        // The rows are set aside, not destroyed: a save that fails returns to
        // Ready, and the values typed must still be there to save again.
        m_instructionId = UiString::Processing;
        break;
    }
    m_rowsSetAside = state == JobState::Branding || fontJobRunning;
    m_instruction->setText(m_instructionId == 0 ? QString() : WithPlainLineBreaks(UiText(m_instructionId)));
}

void CTagsmithView::BuildRows()
{
    DestroyRows();
    std::vector<TagField> fields;
    m_hasDefaults = m_controller.GetFields(fields);
    m_rows.reserve(fields.size());
    for (const TagField& field : fields) {
        Row row;
        row.name = ToQString(field.name);
        row.inPlainTextUrl = field.inPlainTextUrl;
        row.inLinkAnnotation = field.inLinkAnnotation;

        row.label = new QLabel(m_content);
        row.label->setTextFormat(Qt::PlainText);
        row.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row.label->setToolTip(row.name);

        row.edit = new QLineEdit(m_content);
        row.edit->setTextMargins(kEditTextMargin, 0, kEditTextMargin, 0);
        // A file dropped on a field is meant for the form, not for the field.
        row.edit->setAcceptDrops(false);

        if (field.defaultValue.empty()) {
            row.star = new QLabel(QStringLiteral("*"), m_content);
            row.star->setTextFormat(Qt::PlainText);
        }
        m_rows.push_back(row);
    }
}

void CTagsmithView::DestroyRows()
{
    // Later, not now: a row's edit may be in the middle of handling an event
    // (a nested message box loop) when the state changes.
    for (const Row& row : m_rows) {
        for (QWidget* widget : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.edit),
                                static_cast<QWidget*>(row.star)}) {
            if (widget != nullptr) {
                widget->hide();
                widget->deleteLater();
            }
        }
    }
    m_rows.clear();
}

// ---- Layout ---------------------------------------------------------------

void CTagsmithView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    LayOut();
}

int CTagsmithView::LayOutInstruction(int width, int fontHeight)
{
    // The line is as wide as its text, centred; a text wider than the view
    // takes the whole width.
    const QRect box(50, 10, std::max(width - 100, 0), fontHeight + 5);
    const QRect measured = m_instruction->fontMetrics().boundingRect(box, Qt::AlignHCenter | Qt::AlignTop,
                                                                     m_instruction->text());
    // An empty instruction keeps one line, so the rows stay where they were.
    const int height = std::max(measured.height(), fontHeight);
    if (measured.width() > width)
        m_instruction->setGeometry(0, box.top(), width, height);
    else
        m_instruction->setGeometry((width - measured.width()) / 2, box.top(), measured.width(), height);
    return box.top() + height;
}

void CTagsmithView::LayOut()
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int h = fontMetrics().height();
    const int r = h + 5; // row height

    int y = LayOutInstruction(width, h) + h + 5;
    const int middle = width / 2;
    const int labelWidth = std::max(middle - 11, 0);

    bool starShown = false;
    for (const Row& row : m_rows) {
        const bool shown = !m_rowsSetAside && IsShown(row);
        row.label->setVisible(shown);
        row.edit->setVisible(shown);
        if (row.star != nullptr)
            row.star->setVisible(shown);
        if (!shown)
            continue;
        row.label->setGeometry(10, y, labelWidth, r + 1);
        row.label->setText(row.label->fontMetrics().elidedText(row.name, Qt::ElideRight, labelWidth));
        row.edit->setGeometry(middle, y, std::max(width - middle - 25, 0), r);
        if (row.star != nullptr) {
            row.star->setGeometry(width - 20, y, 15, r + 1);
            starShown = true;
        }
        y += r + 5;
    }

    if (starShown) {
        y += r;
        // At the bottom of the view when the rows leave room, else below them.
        const int noteY = y + r + 5 < height ? height - r - 5 : y;
        m_mandatoryNote->setGeometry(5, noteY, std::max(width - 10, 0), r + 1);
        m_mandatoryNote->show();
        y += r + 5;
    } else {
        m_mandatoryNote->hide();
    }

    // The content covers the view at least, so that the stars at the right
    // edge and the banner in the corner are inside it; it scrolls only
    // vertically.
    m_content->resize(width, std::max(y, height));

    const QSize picture = m_banner->pixmap().size();
    const bool bannerFits = y < height && picture.width() <= width && y + picture.height() <= height;
    if ((m_rows.empty() || m_rowsSetAside) && bannerFits) {
        m_banner->setGeometry(width - picture.width(), height - picture.height(), picture.width(),
                              picture.height());
        m_banner->show();
    } else {
        m_banner->hide();
    }
}

bool CTagsmithView::IsShown(const Row& row) const
{
    return m_controller.ProcessAllTags.load() || row.inPlainTextUrl || row.inLinkAnnotation;
}

void CTagsmithView::ReloadTexts()
{
    m_mandatoryNote->setText(UiText(UiString::MandatoryNote));
    SetInstructionText(m_controller.GetState());
    LayOut();
    update();
}

// ---- Commands -----------------------------------------------------------------

void CTagsmithView::Open()
{
    if (!m_controller.IsIdleForInput())
        return;
    const QString path = AskForPdfFile(this, QFileDialog::AcceptOpen, QString());
    if (!path.isEmpty())
        LoadPath(path);
}

void CTagsmithView::LoadPath(const QString& path)
{
    if (!m_controller.IsIdleForInput())
        return;
    SetWaitCursor();
    m_controller.StartLoad(FromQString(path));
}

void CTagsmithView::Brand()
{
    if (m_controller.GetState() != JobState::Loaded || !m_controller.IsIdleForInput() || !IsFormValid())
        return;
    m_controller.SetReady();
    ShowMessageBox(this, UiText(UiString::RememberToSave), QMessageBox::Information);
}

void CTagsmithView::Save()
{
    if (m_controller.GetState() != JobState::Ready || !m_controller.IsIdleForInput() || !IsFormValid())
        return;
    const QString path = AskForPdfFile(this, QFileDialog::AcceptSave, DefaultSaveName());
    if (path.isEmpty() || m_controller.GetState() != JobState::Ready)
        return;

    SetWaitCursor();
    // Every row's value, hidden rows too: the controller pairs the values
    // with the fields by position.
    std::vector<std::wstring> values;
    values.reserve(m_rows.size());
    for (const Row& row : m_rows)
        values.push_back(FromQString(row.edit->text()));
    m_controller.StartBrand(FromQString(path), values);
}

QString CTagsmithView::DefaultSaveName() const
{
    QString name = ToQString(m_controller.GetDocumentTitle());
    // The extension goes, unless the last "." is in a folder name.
    const qsizetype cut = std::max({name.lastIndexOf(u'.'), name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')});
    if (cut >= 0 && name[cut] == u'.')
        name.truncate(cut);
    return name + UiText(UiString::RebrandedSuffix);
}

void CTagsmithView::ReplaceFont()
{
    if (m_controller.GetState() != JobState::Loaded || !m_controller.IsIdleForInput())
        return;
    std::vector<TagField> fields;
    m_controller.GetFields(fields);
    std::vector<std::wstring> fontNames;
    fontNames.reserve(fields.size());
    for (const TagField& field : fields)
        fontNames.push_back(field.fontName);

    CReplaceFontDlg dialog(fontNames, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SetWaitCursor();
    m_controller.StartFontReplacement(dialog.GetTrueTypePath(), dialog.GetFontName(),
                                      dialog.GetDeleteMetrics());
}

bool CTagsmithView::IsFormValid()
{
    for (const Row& row : m_rows) {
        if (!IsShown(row) || row.star == nullptr || !row.edit->text().isEmpty())
            continue;
        ShowMessageBox(this, UiText(UiString::FillRequiredFields), QMessageBox::Warning);
        FocusEdit(row, Qt::OtherFocusReason);
        return false;
    }
    return true;
}

bool CTagsmithView::EditsAllowed() const
{
    const JobState state = m_controller.GetState();
    return (state == JobState::Loaded || state == JobState::Ready) && m_controller.IsIdleForInput();
}

// ---- Field navigation and the clipboard ------------------------------------

int CTagsmithView::FocusedRow() const
{
    // The window's focus widget, not the application's: the commands come
    // from this window, and its focus stays while a menu or dialog is up.
    const QWidget* focused = window()->focusWidget();
    if (focused == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].edit == focused)
            return static_cast<int>(i);
    }
    return -1;
}

void CTagsmithView::FocusEdit(const Row& row, Qt::FocusReason reason)
{
    row.edit->setFocus(reason);
    ensureWidgetVisible(row.edit);
}

void CTagsmithView::MoveFocus(bool forward)
{
    if (!EditsAllowed())
        return;
    const int current = FocusedRow();
    if (current < 0)
        return;
    // A hidden edit cannot take the keyboard focus, so hidden rows are
    // passed over; the order and the wrap-around count every row.
    const int count = static_cast<int>(m_rows.size());
    for (int step = 1; step < count; ++step) {
        const int next = (current + (forward ? step : count - step)) % count;
        if (IsShown(m_rows[static_cast<std::size_t>(next)])) {
            FocusEdit(m_rows[static_cast<std::size_t>(next)],
                      forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void CTagsmithView::NextField()
{
    MoveFocus(true);
}

void CTagsmithView::PreviousField()
{
    MoveFocus(false);
}

bool CTagsmithView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab in a field go round the fields, wrapping at the ends.
    if (EditsAllowed() && FocusedRow() >= 0) {
        MoveFocus(next);
        return true;
    }
    return QScrollArea::focusNextPrevChild(next);
}

void CTagsmithView::Copy()
{
    const int row = EditsAllowed() ? FocusedRow() : -1;
    if (row >= 0)
        m_rows[static_cast<std::size_t>(row)].edit->copy();
}

void CTagsmithView::Cut()
{
    const int row = EditsAllowed() ? FocusedRow() : -1;
    if (row >= 0)
        m_rows[static_cast<std::size_t>(row)].edit->cut();
}

void CTagsmithView::Paste()
{
    const int row = EditsAllowed() ? FocusedRow() : -1;
    if (row >= 0)
        m_rows[static_cast<std::size_t>(row)].edit->paste();
}

void CTagsmithView::Undo()
{
    const int row = EditsAllowed() ? FocusedRow() : -1;
    if (row >= 0)
        m_rows[static_cast<std::size_t>(row)].edit->undo();
}

// ---- Drag and drop and the cursor ---------------------------------------------

void CTagsmithView::dragEnterEvent(QDragEnterEvent* event)
{
    if (FirstDroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CTagsmithView::dragMoveEvent(QDragMoveEvent* event)
{
    if (FirstDroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void CTagsmithView::dropEvent(QDropEvent* event)
{
    const QString path = FirstDroppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        LoadPath(path);
    // The file came from another window; the user now works in this one.
    window()->raise();
    window()->activateWindow();
}

void CTagsmithView::SetWaitCursor()
{
    setCursor(Qt::WaitCursor);
    viewport()->setCursor(Qt::WaitCursor);
}

void CTagsmithView::ClearWaitCursor()
{
    unsetCursor();
    viewport()->unsetCursor();
}

// ---- For tests ------------------------------------------------------------------

int CTagsmithView::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

QLabel* CTagsmithView::RowLabel(int row) const
{
    return m_rows.at(static_cast<std::size_t>(row)).label;
}

QLineEdit* CTagsmithView::RowEdit(int row) const
{
    return m_rows.at(static_cast<std::size_t>(row)).edit;
}

QLabel* CTagsmithView::RowStar(int row) const
{
    return m_rows.at(static_cast<std::size_t>(row)).star;
}

QLabel* CTagsmithView::InstructionLine() const
{
    return m_instruction;
}

QLabel* CTagsmithView::MandatoryNote() const
{
    return m_mandatoryNote;
}

QLabel* CTagsmithView::Banner() const
{
    return m_banner;
}
