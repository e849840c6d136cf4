/*
 * Decides from environment variables whether a window could appear, trying the cheapest evidence
 * first. An explicit Qt platform settles it at once; otherwise a Wayland socket must exist, and
 * failing that the X display is examined. A Wayland name without a socket therefore still falls
 * through to DISPLAY.
 */
#include "ui/WindowDisplay.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An unset variable and an empty one both come back as an empty view, so callers test only
// empty().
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
    // The screen suffix is dropped, since the socket is named by display alone: ":1.0" gives "1"
    // and the path /tmp/.X11-unix/X1.
    std::string number(display.substr(colon + 1));
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::string path = "/tmp/.X11-unix/X" + number;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the size less one keep the path NUL-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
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
        // An absolute WAYLAND_DISPLAY is used as is; "wayland-0" is joined to XDG_RUNTIME_DIR.
        const std::string socket =
            wayland.front() == '/' ? std::string(wayland) : runtime + "/" + std::string(wayland);
        if (IsSocket(socket))
            return true;
    }
    const std::string_view display = Environment("DISPLAY");
    return !display.empty() && CanReachXDisplay(display);
}
