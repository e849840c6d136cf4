// The window tests run without a display unless one is asked for.
#include "ui/WindowMain.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitWindowResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
