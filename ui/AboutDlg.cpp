/*
 * Builds the about box in its constructor and leaves showing it to the caller. The title comes
 * from the menu texts of the current language, and the link hands its address to openAddress, a
 * replaceable function that opens the desktop's browser by default. Widgets are children of the
 * dialog, which deletes them.
 */
#include "ui/AboutDlg.h"

#include "app/texts/Texts.h"
#include "ui/CommandIds.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

// The About menu item of the current language, without its mnemonic, names
// the box ("About Tagsmith").
QString AboutTitle()
{
    for (const MenuTextEntry& entry : LoadMenuTexts(GetLanguageId())) {
        if (entry.commandId == Command::About) {
            QString title = QString::fromWCharArray(entry.text);
            // An entry "&About Tagsmith!" becomes "About Tagsmith".
            title.remove(u'&');
            while (title.endsWith(u'!'))
                title.chop(1);
            return title;
        }
    }
    // Used when the current language's menu has no About entry.
    return QStringLiteral("About Tagsmith");
}

} // namespace

CAboutDlg::CAboutDlg(const QString& webSiteAddress, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(AboutTitle());
    // The click handler reads this member when the link is used, so a caller can still replace it
    // after construction.
    openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/images/tagsmith-icon-256.png")).pixmap(48, 48));
    auto* version = new QLabel(QString::fromLatin1(kVersionLine), this);
    version->setObjectName(QStringLiteral("version"));
    auto* maker = new QLabel(QStringLiteral("\u00A9 2024-2026 Morrowen"), this);

    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("webLink"));
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Escaping keeps characters such as & and quotes in the address from breaking the markup.
    m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(webSiteAddress.toHtmlEscaped(), webSiteAddress.toHtmlEscaped()));
    // The address is captured by value because the constructor's reference may be gone by the time
    // of a click.
    connect(m_link, &QLabel::linkActivated, this, [this, webSiteAddress] {
        openAddress(webSiteAddress);
        // Shown as visited from now on.
        m_link->setText(QStringLiteral("<a href=\"%1\" style=\"color:#800080\">%2</a>")
                            .arg(webSiteAddress.toHtmlEscaped(), webSiteAddress.toHtmlEscaped()));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(maker, 1, 1);
    layout->addWidget(m_link, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // Keeps the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
