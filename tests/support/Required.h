#pragma once

// What a test needs of the machine it runs on: an outside tool, the X platform, the right to mount in a
// namespace of its own. Where it is missing the test skips, except under CI (CI=true), where scripts/setup and
// the machine must provide it and its absence fails the test: a skip there would pass in silence.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#define VQ_REQUIRE_TOOL(available, description)                                                                    \
    do {                                                                                                          \
        if (!(available)) {                                                                                       \
            if (qgetenv("CI") == "true")                                                                          \
                FAIL() << description << " is required under CI";                                                 \
            GTEST_SKIP() << description << " is missing here";                                                    \
        }                                                                                                         \
    } while (false)
