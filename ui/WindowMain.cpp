/*
 * Probes for a reachable display and runs the Qt main window. The probe reads environment
 * variables and tests sockets without touching Qt, so it can run before a QApplication exists,
 * whose construction would abort the process without a display. An explicitly chosen Qt platform
 * wins, then Wayland, then X.
 */
#include "ui/WindowMain.h"

#include "app/TagsmithDoc.h"
#include "app/WebSiteAddress.h"
#include "ui/MainFrame.h"
#include "ui/TagsmithView.h"
#include "ui/UiText.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Unset and empty variables both give an empty view. The view points into the environment, so it
// must not outlive a change to that variable.
std::string_view Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

bool IsSocket(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// An X display of this machine (":0", "unix:1.0") answers on its socket; one
// on another host is taken on trust.
bool CanReachXDisplay(std::string_view display)
{
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;
    std::string number(display.substr(colon + 1));
    // For ":1.0" this cuts "1.0" to "1", giving the socket path ending in X1; without a dot, npos
    // keeps the whole text.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Connecting, unlike a check that the file exists, also rules out a socket left behind by a
    // server that has ended.
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

} // namespace

bool CanShowWindow()
{
    if (!Environment("QT_QPA_PLATFORM").empty())
        return true;
    const std::string_view wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string runtime(Environment("XDG_RUNTIME_DIR"));
        // "wayland-0" is looked up below the runtime folder; an absolute path is taken as it
        // stands.
        const std::string socket =
            wayland.front() == '/' ? std::string(wayland) : runtime + "/" + std::string(wayland);
        // A missing Wayland socket is not final: DISPLAY is still tried below.
        if (IsSocket(socket))
            return true;
    }
    const std::string_view display = Environment("DISPLAY");
    return !display.empty() && CanReachXDisplay(display);
}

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
