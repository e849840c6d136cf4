#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// A modal message box with the product's caption and an OK button, as every
// message of the window is shown.
void ShowMessageBox(QWidget* parent, const QString& text, QMessageBox::Icon icon);
