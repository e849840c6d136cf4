/*
 * Builds the message box on the stack and runs it modally, returning only once it is closed.
 */
#include "ui/MessageBoxes.h"

#include "ui/CommandIds.h"
#include "ui/UiText.h"

void ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, UiText(UiString::Caption), WithPlainLineBreaks(text), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("tagsmithMessageBox"));
    box.exec();
}
