// The polling loop behind waitFor, header-only because it takes any predicate.
#ifndef TESTS_E2E_SESSION_WAIT_H
#define TESTS_E2E_SESSION_WAIT_H

#include <gtest/gtest.h>

#include <chrono>

// Captures and tests a picture every 10 ms until the predicate holds; a timeout records a
// non-fatal failure and returns the last picture, so callers carry on with one that may not
// satisfy it.
template <class Pred> Image waitFor(Session &s, Pred done, const char *what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Image img = capture(s);
    while (!done(img)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "timed out after 20 s waiting for " << what;
            return img;
        }
        pause(10);
        img = capture(s);
    }
    return img;
}

#endif
