#include "ui/WindowMain.h"

#include "app/TagsmithDoc.h"
#include "app/WebSiteAddress.h"
#include "ui/MainFrame.h"
#include "ui/TagsmithView.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QFileInfo>

void InitWindowResources()
{
    // The pictures are compiled into the static ui library; a static
    // library's resources are registered only when asked for by name.
    Q_INIT_RESOURCE(images);
}

int RunWindowApplication(int& argc, char** argv, const std::string& openPath)
{
    // Must come before any widget or pixmap, and being declared first it is destroyed after the
    // frame and the controller.
    QApplication application(argc, argv);
    InitWindowResources();
    QApplication::setApplicationName(QStringLiteral("Tagsmith"));
    QApplication::setDesktopFileName(QStringLiteral("tagsmith"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/tagsmith-icon-256.png")));

    CTagsmithDoc controller;
    CMainFrame frame(controller, ToQString(GetWebSiteAddress()), ToQString(GetTellAFriendAddress()));
    frame.show();
    // The recent list and the title keep the full path, whatever folder the
    // program was started from.
    if (!openPath.empty())
        frame.GetView()->LoadPath(QFileInfo(QString::fromStdString(openPath)).absoluteFilePath());
    return QApplication::exec();
}
