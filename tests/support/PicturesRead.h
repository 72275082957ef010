#pragma once

// Waiting for a document's pictures: those its open did not wait for are read beside it and put into its nodes by
// the main thread, as the run loop goes on.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "document/VQDocument.h"
#include "platform/RunLoop.h"
#include "support/Patience.h"

namespace velquine::testing {

// Lets the run loop go on until the document reads no more pictures; false when the patience was not enough.
inline bool picturesRead(const VQDocument& document)
{
    QElapsedTimer waited;
    waited.start();
    while (document.pictures().isReadingPictures() && waited.elapsed() < waitPatience) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        RunLoop::drain();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    RunLoop::drain();
    return !document.pictures().isReadingPictures();
}

} // namespace velquine::testing
