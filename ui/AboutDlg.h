#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;

// The about box: program icon, version, maker, and a link to the web site.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kVersionLine = "Tagsmith! v3.0 (Build 530)";

    CAboutDlg(const QString& webSiteAddress, QWidget* parent = nullptr);

    QLabel* GetLink() const { return m_link; }

    // Opens the link's address; the main window passes its own.
    std::function<void(const QString&)> openAddress;

private:
    QLabel* m_link = nullptr;
};
