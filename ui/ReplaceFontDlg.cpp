/*
 * Collects a font name, a TrueType file path and a flag, and holds them for the caller to read
 * once the dialog ends with OK. The constructor fills a map from full to display names, which
 * feeds the combo box and later lets accept turn the shown text back into a full name. Browse only
 * fills the path field; the result members keep their initial values until accept copies the
 * widgets into them, so Cancel leaves them untouched.
 */
#include "ui/ReplaceFontDlg.h"

#include "app/FontChoice.h"
#include "ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The dialog was designed 243 dialog units wide; a dialog unit is a quarter
// of the font's average character width.
constexpr int kDesignWidthInDialogUnits = 243;

} // namespace

CReplaceFontDlg::CReplaceFontDlg(const std::vector<std::wstring>& fontNames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("replaceFontDialog"));
    setWindowTitle(QStringLiteral("Replace font"));

    // One entry per full name; the first one met stays.
    for (const std::wstring& name : fontNames)
        m_names.emplace(name, ShownFontName(name));

    m_fontCombo = new QComboBox(this);
    m_fontCombo->setObjectName(QStringLiteral("fontNameCombo"));
    m_fontCombo->setEditable(true);
    // Enter on a typed name must not add it to the list, which holds only names from the map.
    m_fontCombo->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& [fullName, displayName] : m_names)
        m_fontCombo->addItem(ToQString(displayName));
    if (m_fontCombo->count() > 0)
        m_fontCombo->setCurrentIndex(0);

    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("trueTypePathEdit"));
    auto* browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    // In a dialog a focused auto-default button takes over Enter; switched off here and on Cancel,
    // so that Enter stays with OK.
    browseButton->setAutoDefault(false);
    browseButton->setMaximumWidth(browseButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 4);
    connect(browseButton, &QPushButton::clicked, this, &CReplaceFontDlg::Browse);

    m_deleteMetricsCheck = new QCheckBox(QStringLiteral("delete .afm after replacemant"), this);
    m_deleteMetricsCheck->setObjectName(QStringLiteral("deleteMetricsCheck"));

    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    // accept is virtual, so connecting the base class's slot still runs the override below.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathEdit, 1);
    pathRow->addWidget(browseButton);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Replace font name:"), this));
    layout->addWidget(m_fontCombo);
    layout->addWidget(new QLabel(QStringLiteral("fontfile location:"), this));
    layout->addLayout(pathRow);
    layout->addWidget(m_deleteMetricsCheck);
    layout->addStretch(1);
    layout->addLayout(buttonRow);

    setSizeGripEnabled(true);
    // Multiplies before dividing to keep the fraction: a 7 pixel average gives 7 * 243 / 4 = 425,
    // while 7 / 4 first would give only 243.
    const int designWidth = fontMetrics().averageCharWidth() * kDesignWidthInDialogUnits / 4;
    resize(std::max(sizeHint().width(), designWidth), sizeHint().height());
    // The size grip can then only enlarge the dialog, never squeeze the rows.
    setMinimumSize(size());
}

void CReplaceFontDlg::Browse()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("trueTypeFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral(".ttf file (*.ttf)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Reached only with a file chosen; cancelling keeps the path already in the field.
    m_pathEdit->setText(dialog.selectedFiles().first());
}

void CReplaceFontDlg::accept()
{
    // The chosen text, selected or typed, stands for the last full name in
    // map order that displays as it; a text that none displays as is passed
    // as typed.
    const std::wstring chosen = FromQString(m_fontCombo->currentText());
    // Holds when no display name matches. The loop runs to the end, so with ABCDEF+Arial and
    // GHIJKL+Arial both shown as Arial, GHIJKL+Arial is the result.
    m_fontName = chosen;
    for (const auto& [fullName, displayName] : m_names) {
        if (displayName == chosen)
            m_fontName = fullName;
    }
    // A path typed into the field counts as much as a browsed one.
    m_trueTypePath = FromQString(m_pathEdit->text());
    m_deleteMetrics = m_deleteMetricsCheck->isChecked();
    // Comes last because it ends exec, after which the caller reads the results.
    QDialog::accept();
}
