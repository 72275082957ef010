// Test main for layers that touch fonts, images or widgets: the Qt application object must exist first.
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#ifdef VELQUINE_TEST_WIDGETS
#include <QApplication>
#include "kit/HeldKeys.h"
#include "kit/PlainText.h"
using TestApplication = QApplication;

namespace {

// After each test, a hold of the keys it left under way (begun and never ended, or ended with its keys waiting for
// a window) is ended, its keys dropped, and the test fails: the keys of every test after it would be held, each
// waiting its whole patience for what it typed.
class LeftoverHolds : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!velquine::HeldKeys::holding())
            return;
        for (int hold = 0; hold < 100 && velquine::HeldKeys::holding(); ++hold)
            velquine::HeldKeys::end();
        // Ended, its keys still waiting for their window: a new hold drops them and, named no window, ends at once.
        if (velquine::HeldKeys::holding()) {
            velquine::HeldKeys::begin();
            velquine::HeldKeys::end();
        }
        ADD_FAILURE() << "a hold of the keys outlived the test"
                      << (velquine::HeldKeys::holding() ? ", and could not be ended" : " (ended)");
    }
};

} // namespace
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#ifdef VELQUINE_TEST_APP
#include "app/Application.h"
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    }
    // Settings, caches and scratch folders of tests go to a throw-away home of this process, never the user's
    // and never one another test program running at the same time could clean up.
    QTemporaryDir homeDir;
    if (homeDir.isValid()) {
        qputenv("HOME", homeDir.path().toUtf8());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qunsetenv(name);
    }
    QStandardPaths::setTestModeEnabled(true);
#ifdef VELQUINE_PICTURE_READER_PATH
    // The build's picture reader, which the program finds beside itself once installed.
    if (qEnvironmentVariableIsEmpty("VELQUINE_PICTURE_READER"))
        qputenv("VELQUINE_PICTURE_READER", VELQUINE_PICTURE_READER_PATH);
#endif

    TestApplication app(argc, argv);
#ifdef VELQUINE_TEST_WIDGETS
    velquine::installPlainLabels(); // every label plain text, as in the program
#endif
#ifdef VELQUINE_TEST_APP
    velquine::installEditorWindowHooks(); // editor windows get their menus and inspector as in the program
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VELQUINE_TEST_WIDGETS
    // Told of a test's end before the printer (the end is told in the reverse order), so the test is reported failed.
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverHolds);
#endif
    const int result = RUN_ALL_TESTS();
    // Ends as the program does: the event loop's last turn runs what waits for the application to quit and
    // deletes what was left to it, so nothing the tests made outlives the application object.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return result;
}
