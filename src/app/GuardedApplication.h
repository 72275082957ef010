#pragma once

// The program's application object. Its event dispatch is the last net of failures: an exception that escapes
// an event handler (a paint, a key, a command's slot) would otherwise end the program through Qt's frames,
// which are built without exceptions; here it ends with the handler (OutOfMemory::caughtEscaped), and memory
// running out is told. It also installs the report that every door of long work shows when memory runs out.

#include <QApplication>

namespace velquine {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The report of memory running out: the sentence over the window the user works in (its dialog first).
    static void reportOutOfMemory(const std::string& sentence);
};

} // namespace velquine
