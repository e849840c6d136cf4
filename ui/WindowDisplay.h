#pragma once

// Whether a window can be shown: a display server this process can reach, or
// a Qt platform asked for explicitly. Without one the program stays a
// console program rather than failing in the toolkit. Qt-free: the program
// asks before it loads the window module.
bool CanShowWindow();
